/*
 * Works out the parts of a tuning screen that follow from its stored fields. The controller table
 * is the one given or, without one, the PX4 table. The selected controller picks a spec from it,
 * and that spec supplies an axis while none has been chosen.
 */
#include "tuning/pid/pid_tuning_state.h"

#include "vehicle_setup/tuning_config/tuning_tables.h"

namespace kestrix {

namespace {

bool isAttitudeLoop(TuningController controller) {
    return controller == TuningController::rate || controller == TuningController::attitude;
}

}  // namespace

PidTuningState PidTuningState::initial(std::optional<QList<TuningControllerSpec>> tables) {
    PidTuningState state;
    state.tables = std::move(tables);
    const QList<TuningControllerSpec>& table = state.tables ? *state.tables : px4CopterTuning();
    if (!table.isEmpty()) state.controller = table.first().controller;
    return state;
}

const TuningControllerSpec& PidTuningState::controllerSpec() const {
    return tuningSpec(controller, tables ? &*tables : nullptr);
}

TuningAxis PidTuningState::axis() const {
    // The axis chosen for this controller wins; else the spec's first axis, or roll if it lists
    // none.
    const auto chosen = axes.constFind(controller);
    if (chosen != axes.constEnd()) return *chosen;
    const TuningControllerSpec& current = controllerSpec();
    return current.axes.isEmpty() ? TuningAxis::roll : current.axes.first().axis;
}

bool PidTuningState::switchesModes() const { return autoModeSwitch && isAttitudeLoop(controller); }

bool PidTuningState::showsAutotune() const { return autoTuning && isAttitudeLoop(controller); }

}  // namespace kestrix
