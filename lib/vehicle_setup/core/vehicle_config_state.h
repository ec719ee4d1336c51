#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "core/failure.h"
#include "parameters/parameter_set.h"
#include "parameters/vehicle_identity.h"
#include "parameters/vehicle_target.h"
#include "vehicle_setup/tuning_config/ardu_tuning_config.h"
#include "vehicle_setup/arming/arming_checks_config.h"
#include "vehicle_setup/core/editable_field.h"
#include "vehicle_setup/core/ordered_map.h"
#include "vehicle_setup/power/power_config.h"
#include "vehicle_setup/safety/rtl_config.h"
#include "vehicle_setup/actuators/actuator_config.h"
#include "vehicle_setup/esc/esc_config.h"
#include "vehicle_setup/logging/logging_config.h"
#include "vehicle_setup/safety/safety_config.h"
#include "vehicle_setup/sensors/sensors_config.h"
#include "vehicle_setup/core/setup_types.h"

namespace kestrix {

// What the setup page shows and edits of one vehicle. Published states are never changed.
struct VehicleConfigState {
    VehicleTarget target;
    VehicleConfigStatus status = VehicleConfigStatus::loading;
    // The download with the confirmed writes laid over it.
    ParameterSet params;
    std::optional<VehicleIdentity> identity;
    std::optional<Failure> failure;
    VehicleConfigSection section = VehicleConfigSection::summary;
    std::optional<int> powerFocus;
    std::optional<ArduTuningSection> tuningFocus;
    std::optional<SafetyFocus> safetyFocus;
    std::optional<LoggingSection> loggingFocus;
    std::optional<SensorsSection> sensorsFocus;
    // The operator's edits not yet written, in the order they were made.
    OrderedMap<double> pending;
    OrderedMap<ParameterWriteStatus> writes;
    bool applying = false;
    std::optional<Failure> writeFailure;
    // Per parameter why its last write failed, while its status is failed.
    QHash<QString, Failure> writeFailures;
    bool armed = false;
    bool rebootPending = false;
    // The vehicle accepted a reboot: its parameters are read again once it is back.
    bool awaitingRestart = false;
    bool calibrating = false;
    QSet<QString> metadataRebootParams;
    // Per parameter the values its confirmed writes replaced, oldest first; never empty lists.
    QHash<QString, QList<double>> writeHistory;
    // Names whose pending edit restores the last value of their write history.
    QSet<QString> undoing;
    bool tuningUnlocked = false;

    // Edits, immediate writes, apply and undo are allowed.
    bool canEdit() const;
    // In-flight gain writes are allowed; an armed vehicle may be tuned.
    bool canTune() const;
    std::optional<double> previousValue(const QString& name) const;
    // Names whose new value takes effect only after a reboot.
    QSet<QString> rebootParams() const;
    // One change per pending edit, in edit order.
    QList<ParameterChange> changes() const;
    // The downloaded parameters with the pending edits laid over them.
    ParameterSet editedParams() const;

    bool operator==(const VehicleConfigState&) const = default;
};

FieldMark fieldMark(const VehicleConfigState& state, const QString& name);

// The ArduCopter tuning of the parameters with the pending edits laid over them.
ArduTuningConfig arduTuningOf(const VehicleConfigState& state);

// The arming checks of the parameters with the pending edits laid over them.
ArmingChecksConfig armingChecksOf(const VehicleConfigState& state);

// The batteries of the parameters with the pending edits laid over them.
PowerConfig powerOf(const VehicleConfigState& state);

// The failsafe, geofence, return and landing settings of the edited parameters.
SafetyConfig safetyOf(const VehicleConfigState& state);

// How the vehicle flies home, from the edited parameters.
RtlConfig rtlOf(const VehicleConfigState& state);

// The outputs and airframe geometry of the edited parameters.
ActuatorConfig actuatorsOf(const VehicleConfigState& state);

// The calibrations, orientations and compass settings of the edited parameters.
SensorsConfig sensorsOf(const VehicleConfigState& state);

// The on-board logging settings of the edited parameters (ArduPilot only).
LoggingConfig loggingOf(const VehicleConfigState& state);

// The motor output protocol, range and ESC calibration of the edited parameters (ArduPilot only).
EscConfig escOf(const VehicleConfigState& state);

}  // namespace kestrix
