#include "tuning/ardupilot/ardu_tuning_chart_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "tuning/chart/tuning_chart.h"
#include "tuning/chart/tuning_chart_legend.h"
#include "tuning/controls/tuning_controls.h"
#include "tuning/pid/pid_tuning_cubit.h"
#include "tuning/px4/tuning_chart_area.h"

namespace kestrix {

std::optional<QString> arduTuningChartMessage(const PidTuningState& state) {
    if (!state.feedFailure && state.samples.isEmpty() && state.running && !state.streamFailure)
        return QStringLiteral("等待飛控資料…若一直沒有資料，按「停止」再按「開始」重新要求。");
    return tuningChartMessage(state);
}

ArduTuningChartArea::ArduTuningChartArea(std::shared_ptr<PidTuningCubit> tuning, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("ardu-tuning-chart-title"));
    _title->setAlignment(Qt::AlignCenter);
    column->addWidget(_title);
    _chart = new TuningChart(this);
    _chart->setObjectName(QStringLiteral("ardu-tuning-chart"));
    _chart->setMinimumHeight(160);
    column->addWidget(_chart, 1);
    column->addWidget(new TuningChartLegend(QStringLiteral("實際響應"), QStringLiteral("設定值"), this));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    auto* clear = new TuningGreyButton(QStringLiteral("清除"), [tuning] { tuning->clear(); }, this);
    clear->setObjectName(QStringLiteral("ardu-tuning-chart-clear"));
    buttons->addWidget(clear);
    buttons->addSpacing(6);
    _run = new TuningGreyButton(QStringLiteral("停止"), [tuning] { tuning->toggleRunning(); }, this);
    _run->setObjectName(QStringLiteral("ardu-tuning-chart-run"));
    buttons->addWidget(_run);
    buttons->addStretch();
    column->addLayout(buttons);

    render(tuning->state());
    _changes = tuning->stream().listen([this](const PidTuningState& state) { render(state); });
}

void ArduTuningChartArea::render(const PidTuningState& state) {
    // Called for every sample of a fast stream: each part is touched only when it changed.
    const TuningControllerSpec& spec = state.spec();
    const QString& title = state.axisSpec().title;
    if (_title->text() != title) _title->setText(title);
    _chart->setSamples(state.samples, spec.windowSeconds, spec.unit);
    _chart->setMessage(arduTuningChartMessage(state));
    if (_running != state.running) {
        _running = state.running;
        _run->setText(state.running ? QStringLiteral("停止") : QStringLiteral("開始"));
        _run->updateGeometry();
    }
}

}  // namespace kestrix
