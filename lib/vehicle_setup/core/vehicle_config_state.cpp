/*
 * Derives what the setup page displays from one state value, without changing it. The config
 * functions start from editedParams, which lays the pending edits over params, so a page shows
 * unsent edits as if they were already on the vehicle. rebootParams collects names from several of
 * those configs, and changes uses them to mark the edits that need a restart.
 */
#include "vehicle_setup/core/vehicle_config_state.h"

#include "vehicle_setup/actuators/actuator_config_builder.h"
#include "vehicle_setup/actuators/px4_actuator_builder.h"

namespace kestrix {

bool VehicleConfigState::canEdit() const {
    return status != VehicleConfigStatus::loading && !armed && !applying && !calibrating;
}

// Leaves out armed, unlike canEdit, and asks for the unlock instead: a loaded, armed vehicle with
// tuningUnlocked set and nothing running gives canTune true and canEdit false.
bool VehicleConfigState::canTune() const {
    return tuningUnlocked && status != VehicleConfigStatus::loading && !applying && !calibrating;
}

std::optional<double> VehicleConfigState::previousValue(const QString& name) const {
    auto found = writeHistory.find(name);
    if (found == writeHistory.end() || found->isEmpty()) return std::nullopt;
    return found->last();
}

// The configs come from the edited parameters, so a pending edit can change this set before it is
// written.
QSet<QString> VehicleConfigState::rebootParams() const {
    QSet<QString> names = powerOf(*this).rebootParams();
    names.unite(actuatorRebootParams(actuatorsOf(*this)));
    names.unite(loggingOf(*this).rebootParams());
    names.unite(escOf(*this).rebootParams());
    names.unite(sensorsRebootParams(sensorsOf(*this)));
    names.unite(metadataRebootParams);
    return names;
}

QList<ParameterChange> VehicleConfigState::changes() const {
    // Taken once before the loop, because each call overlays the edits and builds a config five
    // times.
    const QSet<QString> reboot = rebootParams();
    QList<ParameterChange> result;
    for (const auto& [name, value] : pending) {
        // The old value comes from params; editedParams would give the new value twice.
        result.append(ParameterChange{name, params[name], value, reboot.contains(name)});
    }
    return result;
}

ParameterSet VehicleConfigState::editedParams() const {
    ParameterValues edits;
    for (const auto& [name, value] : pending) edits.set(name, value);
    return params.overlay(edits);
}

FieldMark fieldMark(const VehicleConfigState& state, const QString& name) {
    const auto status = state.writes.value(name);
    if (status == ParameterWriteStatus::sending) return FieldMark::writing;
    const bool hasEdit = state.pending.contains(name);
    // A failed status counts only while its edit is still pending; once the edit is gone, the
    // field falls through to none.
    if (status == ParameterWriteStatus::failed && hasEdit) return FieldMark::failed;
    if (hasEdit) return FieldMark::pending;
    return FieldMark::none;
}

ArduTuningConfig arduTuningOf(const VehicleConfigState& state) {
    return buildArduTuning(state.editedParams());
}

ArmingChecksConfig armingChecksOf(const VehicleConfigState& state) {
    // Empty until the identity is known, so the builder has to cope without a vehicle type.
    const std::optional<int> mavType =
        state.identity ? std::optional<int>(state.identity->vehicleType) : std::nullopt;
    return buildArmingChecksConfig(state.target.autopilot, state.editedParams(), mavType);
}

PowerConfig powerOf(const VehicleConfigState& state) {
    return buildPowerConfig(state.target.autopilot, state.editedParams());
}

SafetyConfig safetyOf(const VehicleConfigState& state) {
    return buildSafetyConfig(state.target.autopilot, state.editedParams());
}

RtlConfig rtlOf(const VehicleConfigState& state) {
    return buildRtlConfig(state.target.autopilot, state.editedParams());
}

ActuatorConfig actuatorsOf(const VehicleConfigState& state) {
    return buildActuatorConfig(state.target.autopilot, state.editedParams());
}

SensorsConfig sensorsOf(const VehicleConfigState& state) {
    const std::optional<int> mavType =
        state.identity ? std::optional<int>(state.identity->vehicleType) : std::nullopt;
    return buildSensorsConfig(state.target.autopilot, state.editedParams(), mavType);
}

LoggingConfig loggingOf(const VehicleConfigState& state) {
    return buildLoggingConfig(state.target.autopilot, state.editedParams());
}

EscConfig escOf(const VehicleConfigState& state) {
    return buildEscConfig(state.target.autopilot, state.editedParams());
}

}  // namespace kestrix
