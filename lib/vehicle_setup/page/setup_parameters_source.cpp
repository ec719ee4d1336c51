/*
 * Translates between the setup holder and the interface the parameters page uses. State flows out
 * through parameterSetupStateOf, for both the current state and the stream, so the two agree in
 * form. Edits and requests flow back as events added to the holder, and nothing is changed here
 * directly.
 */
#include "vehicle_setup/page/setup_parameters_source.h"

#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix {

ParameterSetupState parameterSetupStateOf(const VehicleConfigState& state) {
    ParameterSetupState setup;
    setup.target = state.target;
    setup.status = state.status;
    setup.params = state.params;
    setup.identity = state.identity;
    for (const auto& [name, value] : state.pending) setup.pending.set(name, value);
    setup.applying = state.applying;
    setup.armed = state.armed;
    setup.calibrating = state.calibrating;
    for (const auto& [name, status] : state.writes) {
        // Only writes still running or failed are marked; a parameter with any other mark is left
        // out of the map.
        const FieldMark mark = fieldMark(state, name);
        if (mark == FieldMark::writing || mark == FieldMark::failed) setup.marks.insert(name, mark);
    }
    return setup;
}

SetupParametersSource::SetupParametersSource(VehicleConfigBloc& bloc) : _bloc(bloc) {}

const ParameterSetupState& SetupParametersSource::setupState() const {
    // The state is rebuilt on each call into _state, and the returned reference points there. The
    // next call overwrites it, so a caller that needs to compare two states must copy the first.
    _state = parameterSetupStateOf(_bloc.state());
    return _state;
}

Stream<ParameterSetupState> SetupParametersSource::setupStates() const {
    // Each event carries its own converted state and leaves _state untouched.
    return _bloc.stream().map([](const VehicleConfigState& state) { return parameterSetupStateOf(state); });
}

void SetupParametersSource::parameterEdited(const QString& name, double value) {
    _bloc.add(VehicleConfigParameterEdited{name, value});
}

void SetupParametersSource::parameterEditsLoaded(const ParameterValues& values) {
    _bloc.add(VehicleConfigParameterEditsLoaded{values});
}

void SetupParametersSource::rebootParamsKnown(const QSet<QString>& names) {
    _bloc.add(VehicleConfigRebootParamsKnown{names});
}

void SetupParametersSource::rebooted() { _bloc.add(VehicleConfigRebooted{}); }

void SetupParametersSource::refreshRequested() { _bloc.add(VehicleConfigRefreshRequested{}); }

}  // namespace kestrix
