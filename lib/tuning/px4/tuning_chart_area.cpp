/*
 * Adds the automatic flight-mode switch and its status lines to the general chart panel, and hides
 * the switch on controllers that do not use it. Both controls follow the tuning cubit on their
 * own; this class decides only whether the switch is visible.
 */
#include "tuning/px4/tuning_chart_area.h"

#include <QLayout>

#include "tuning/pid/pid_tuning_cubit.h"
#include "tuning/px4/auto_mode_controls.h"

namespace kestrix {

namespace {

// Has to name the same controllers as PidTuningState::switchesModes(), or the switch would be
// offered where it has no effect.
bool hasModeControls(TuningController controller) {
    return controller == TuningController::rate || controller == TuningController::attitude;
}

TuningChartTexts px4ChartTexts() {
    return {.namePrefix = QStringLiteral("tuning"),
            .response = QStringLiteral("Response"),
            .setpoint = QStringLiteral("Setpoint"),
            .clear = QStringLiteral("Clear"),
            .stop = QStringLiteral("Stop"),
            .start = QStringLiteral("Start"),
            .message = tuningChartMessage};
}

}  // namespace

TuningChartArea::TuningChartArea(std::shared_ptr<PidTuningCubit> tuning, std::shared_ptr<TelemetryBloc> telemetry,
                                 int systemId, QWidget* parent)
    : TuningChartPanel(tuning, px4ChartTexts(), parent) {
    _autoMode = new AutoModeCheck(tuning, this);
    addButton(_autoMode, 16);
    _autoModeStatus = new AutoModeStatus(tuning, std::move(telemetry), systemId, this);
    // The layout is the one made by the base panel, so the status lines go below what that panel
    // has already added.
    layout()->addWidget(_autoModeStatus);

    follow(tuning->state());
    _changes = tuning->stream().listen([this](const PidTuningState& state) { follow(state); });
}

void TuningChartArea::follow(const PidTuningState& state) {
    const bool modeControls = hasModeControls(state.controller);
    // _modeControls starts empty, so the first call always sets the visibility.
    if (_modeControls != modeControls) {
        _modeControls = modeControls;
        // The status below shows itself only while the switch works, on these controllers too.
        _autoMode->setVisible(modeControls);
    }
}

}  // namespace kestrix
