/*
 * Carries what the setup page's editing core is told, as plain values with no behaviour of their
 * own. Each struct is one alternative of the variant at the end, and that variant is the event
 * type of VehicleConfigBloc, so a new struct has to be listed there before the bloc can take it.
 * Every struct compares member by member, and those without members always compare equal.
 */
#pragma once

#include <QSet>
#include <QString>
#include <optional>
#include <variant>

#include "core/failure.h"
#include "parameters/parameter_values.h"
#include "parameters/vehicle_identity.h"
#include "vehicle_setup/tuning_config/ardu_tuning_config.h"
#include "vehicle_setup/logging/logging_config.h"
#include "vehicle_setup/safety/safety_config.h"
#include "vehicle_setup/sensors/sensors_config.h"
#include "vehicle_setup/core/setup_types.h"

namespace kestrix {

struct VehicleConfigStarted {
    bool operator==(const VehicleConfigStarted&) const = default;
};
struct VehicleConfigRefreshRequested {
    bool operator==(const VehicleConfigRefreshRequested&) const = default;
};
// The type does not tie the two optionals together: both or neither can be set, so a handler has
// to test each one.
struct VehicleConfigIdentityLoaded {
    std::optional<VehicleIdentity> identity;
    std::optional<Failure> failure;
    bool operator==(const VehicleConfigIdentityLoaded&) const = default;
};
// A focus left out stays empty, so a plain section switch needs only the first member. Brace
// initialisation goes by position, so a member added in the middle shifts the ones after it.
struct VehicleConfigSectionSelected {
    VehicleConfigSection section = VehicleConfigSection::summary;
    std::optional<int> powerFocus;
    std::optional<ArduTuningSection> tuningFocus;
    // One block of the safety, failsafe, flight-safety or return section.
    std::optional<SafetyFocus> safetyFocus = std::nullopt;
    std::optional<LoggingSection> loggingFocus = std::nullopt;
    std::optional<SensorsSection> sensorsFocus = std::nullopt;
    bool operator==(const VehicleConfigSectionSelected&) const = default;
};
struct VehicleConfigTuningUnlockChanged {
    bool unlocked = false;
    bool operator==(const VehicleConfigTuningUnlockChanged&) const = default;
};
// Has the same members as VehicleConfigParameterWriteRequested but is a type of its own, which
// lets the bloc route it to onTuningWrite instead of onWriteNow.
struct VehicleConfigTuningWriteRequested {
    QString name;
    double value = 0.0;
    bool operator==(const VehicleConfigTuningWriteRequested&) const = default;
};
struct VehicleConfigParameterEdited {
    QString name;
    double value = 0.0;
    bool operator==(const VehicleConfigParameterEdited&) const = default;
};
struct VehicleConfigParameterEditsLoaded {
    ParameterValues edits;
    bool operator==(const VehicleConfigParameterEditsLoaded&) const = default;
};
struct VehicleConfigParameterUndoRequested {
    QString name;
    bool operator==(const VehicleConfigParameterUndoRequested&) const = default;
};
struct VehicleConfigRebootParamsKnown {
    QSet<QString> names;
    bool operator==(const VehicleConfigRebootParamsKnown&) const = default;
};
struct VehicleConfigEditsDiscarded {
    bool operator==(const VehicleConfigEditsDiscarded&) const = default;
};
// The ESC calibration panel fills this by position as name, then value, so the order of the
// members matters.
struct VehicleConfigParameterWriteRequested {
    QString name;
    double value = 0.0;
    bool operator==(const VehicleConfigParameterWriteRequested&) const = default;
};
struct VehicleConfigEditsApplied {
    bool operator==(const VehicleConfigEditsApplied&) const = default;
};
// A running calibration blocks both canEdit and canTune, whereas an armed vehicle blocks only
// canEdit.
struct VehicleConfigCalibrationChanged {
    bool calibrating = false;
    bool operator==(const VehicleConfigCalibrationChanged&) const = default;
};
struct VehicleConfigArmedChanged {
    bool armed = false;
    bool operator==(const VehicleConfigArmedChanged&) const = default;
};
struct VehicleConfigRebooted {
    bool operator==(const VehicleConfigRebooted&) const = default;
};

using VehicleConfigEvent =
    std::variant<VehicleConfigStarted, VehicleConfigRefreshRequested, VehicleConfigIdentityLoaded,
                 VehicleConfigSectionSelected, VehicleConfigTuningUnlockChanged, VehicleConfigTuningWriteRequested,
                 VehicleConfigParameterEdited, VehicleConfigParameterEditsLoaded, VehicleConfigParameterUndoRequested,
                 VehicleConfigRebootParamsKnown, VehicleConfigEditsDiscarded, VehicleConfigParameterWriteRequested,
                 VehicleConfigEditsApplied, VehicleConfigCalibrationChanged, VehicleConfigArmedChanged,
                 VehicleConfigRebooted>;

}  // namespace kestrix
