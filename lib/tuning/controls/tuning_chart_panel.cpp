/*
 * Lays out the chart column and keeps it in step with the tuning state. The state flows one way:
 * each change on the cubit's stream reaches render(), which updates the title, chart, message and
 * run button. The buttons only call the cubit, and their effect comes back through that same
 * stream.
 */
#include "tuning/controls/tuning_chart_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "tuning/chart/tuning_chart.h"
#include "tuning/chart/tuning_chart_legend.h"
#include "tuning/controls/tuning_controls.h"
#include "tuning/controls/tuning_failure_text.h"
#include "tuning/pid/pid_tuning_cubit.h"

namespace kestrix {

std::optional<QString> tuningChartMessage(const PidTuningState& state) {
    // The order sets the priority. A feed failure is shown even over existing samples; after that,
    // having samples or being stopped silences the message. Only a running, empty chart gets the
    // waiting text or the notice about the refused data rate.
    if (state.feedFailure) return tuningFailureText(*state.feedFailure);
    if (!state.samples.isEmpty() || !state.running) return std::nullopt;
    if (!state.streamFailure) return QStringLiteral("等待飛控資料…若一直沒有資料，按 Stop 再按 Start 重新要求。");
    return QStringLiteral("無法要求飛控提高資料頻率（") + tuningFailureText(*state.streamFailure) +
           QStringLiteral("）。圖表會以飛控原本的頻率更新。");
}

TuningChartPanel::TuningChartPanel(const std::shared_ptr<PidTuningCubit>& tuning, TuningChartTexts texts,
                                   QWidget* parent)
    : QWidget(parent), _texts(std::move(texts)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    _title = new QLabel(this);
    _title->setObjectName(_texts.namePrefix + QStringLiteral("-chart-title"));
    _title->setAlignment(Qt::AlignCenter);
    column->addWidget(_title);
    _chart = new TuningChart(this);
    _chart->setObjectName(_texts.namePrefix + QStringLiteral("-chart"));
    _chart->setMinimumHeight(160);
    column->addWidget(_chart, 1);
    column->addWidget(new TuningChartLegend(_texts.response, _texts.setpoint, this));

    _buttons = new QHBoxLayout;
    _buttons->setSpacing(0);
    // The button callbacks capture the shared pointer by value, so the cubit lives at least as
    // long as the buttons do.
    auto* clear = new TuningGreyButton(_texts.clear, [tuning] { tuning->clear(); }, this);
    clear->setObjectName(_texts.namePrefix + QStringLiteral("-chart-clear"));
    _buttons->addWidget(clear);
    _buttons->addSpacing(6);
    _run = new TuningGreyButton(_texts.stop, [tuning] { tuning->toggleRunning(); }, this);
    _run->setObjectName(_texts.namePrefix + QStringLiteral("-chart-run"));
    _buttons->addWidget(_run);
    _buttons->addStretch();
    column->addLayout(_buttons);

    // Drawn once by hand so the panel shows the current state without waiting for a change.
    render(tuning->state());
    _changes = tuning->stream().listen([this](const PidTuningState& state) { render(state); });
}

void TuningChartPanel::addButton(QWidget* widget, int gap) {
    // The stretch must stay last to keep the buttons on the left. With clear, spacing, run and
    // stretch the count is 4, so the gap goes in at 3, the widget at 4, and the stretch moves to
    // 5.
    const int beforeStretch = _buttons->count() - 1;
    _buttons->insertSpacing(beforeStretch, gap);
    _buttons->insertWidget(beforeStretch + 1, widget);
}

void TuningChartPanel::render(const PidTuningState& state) {
    // Called for every sample of a fast stream: each part is touched only when it changed, and
    // the chart takes the history without copying it.
    const TuningControllerSpec& table = state.controllerSpec();
    const QString& title = state.axisSpec().title;
    if (_title->text() != title) _title->setText(title);
    _chart->setSamples(state.samples, table.windowSeconds, table.unit);
    _chart->setMessage(_texts.message(state));
    // _running starts empty, which equals neither true nor false, so the first render always sets
    // the label.
    if (_running != state.running) {
        _running = state.running;
        _run->setText(state.running ? _texts.stop : _texts.start);
        // The button's size hint is measured from its text, so the layout has to be told to ask
        // for it again.
        _run->updateGeometry();
    }
}

}  // namespace kestrix
