#include "tuning/px4/tuning_chart_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "tuning/chart/tuning_chart.h"
#include "tuning/chart/tuning_chart_legend.h"
#include "tuning/controls/tuning_controls.h"
#include "tuning/controls/tuning_failure_text.h"
#include "tuning/pid/pid_tuning_cubit.h"
#include "tuning/px4/auto_mode_controls.h"

namespace kestrix {

std::optional<QString> tuningChartMessage(const PidTuningState& state) {
    if (state.feedFailure) return tuningFailureText(*state.feedFailure);
    if (!state.samples.isEmpty() || !state.running) return std::nullopt;
    if (!state.streamFailure) return QStringLiteral("等待飛控資料…若一直沒有資料，按 Stop 再按 Start 重新要求。");
    return QStringLiteral("無法要求飛控提高資料頻率（") + tuningFailureText(*state.streamFailure) +
           QStringLiteral("）。圖表會以飛控原本的頻率更新。");
}

namespace {

bool hasModeControls(TuningController controller) {
    return controller == TuningController::rate || controller == TuningController::attitude;
}

}  // namespace

TuningChartArea::TuningChartArea(std::shared_ptr<PidTuningCubit> tuning, std::shared_ptr<TelemetryBloc> telemetry,
                                 int systemId, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("tuning-chart-title"));
    _title->setAlignment(Qt::AlignCenter);
    column->addWidget(_title);
    _chart = new TuningChart(this);
    _chart->setObjectName(QStringLiteral("tuning-chart"));
    _chart->setMinimumHeight(160);
    column->addWidget(_chart, 1);
    column->addWidget(new TuningChartLegend(QStringLiteral("Response"), QStringLiteral("Setpoint"), this));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    auto* clear = new TuningGreyButton(QStringLiteral("Clear"), [tuning] { tuning->clear(); }, this);
    clear->setObjectName(QStringLiteral("tuning-chart-clear"));
    buttons->addWidget(clear);
    buttons->addSpacing(6);
    _run = new TuningGreyButton(QStringLiteral("Stop"), [tuning] { tuning->toggleRunning(); }, this);
    _run->setObjectName(QStringLiteral("tuning-chart-run"));
    buttons->addWidget(_run);
    buttons->addSpacing(16);
    _autoMode = new AutoModeCheck(tuning, this);
    buttons->addWidget(_autoMode);
    buttons->addStretch();
    column->addLayout(buttons);
    _autoModeStatus = new AutoModeStatus(tuning, std::move(telemetry), systemId, this);
    column->addWidget(_autoModeStatus);

    follow(tuning->state());
    _changes = tuning->stream().listen([this](const PidTuningState& state) { follow(state); });
}

void TuningChartArea::follow(const PidTuningState& state) {
    // Called for every sample of a fast stream: each part is touched only when it changed, and
    // the chart takes the history without copying it.
    const TuningControllerSpec& spec = state.spec();
    const QString& title = state.axisSpec().title;
    if (_title->text() != title) _title->setText(title);
    _chart->setSamples(state.samples, spec.windowSeconds, spec.unit);
    _chart->setMessage(tuningChartMessage(state));
    if (_running != state.running) {
        _running = state.running;
        _run->setText(state.running ? QStringLiteral("Stop") : QStringLiteral("Start"));
        _run->updateGeometry();
    }
    const bool modeControls = hasModeControls(state.controller);
    if (_modeControls != modeControls) {
        _modeControls = modeControls;
        // The status below shows itself only while the switch works, on these controllers too.
        _autoMode->setVisible(modeControls);
    }
}

}  // namespace kestrix
