#pragma once

#include <QSet>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "parameters/parameter_set.h"
#include "telemetry/autopilot_kind.h"
#include "vehicle_setup/core/editable_field.h"

namespace kestrix {

// The parts of the sensors section, in display order. The names also end the control keys
// "calibrate-…".
enum class SensorsSection {
    compass,
    gyroscope,
    accelerometer,
    levelHorizon,
    airspeed,
    pressure,
    compassMot,
    orientations,
    sensorSettings,
};

QString sensorsSectionName(SensorsSection section);

// What must be calibrated before a calibration may start.
enum class CalibrationPrerequisite { none, accelAndGyro, accel };

enum class ArduPilotSensorsVehicle { copter, plane, rover, sub };

struct SensorCalibration {
    SensorsSection section = SensorsSection::compass;
    // None when the parameters do not tell.
    std::optional<bool> calibrated;
    CalibrationPrerequisite prerequisite = CalibrationPrerequisite::none;

    bool operator==(const SensorCalibration&) const = default;
};

struct Px4CompassOrientation {
    int index = 0;  // the n of CAL_MAGn_ROT
    EditableField field;

    bool operator==(const Px4CompassOrientation&) const = default;
};

struct Px4SensorsConfig {
    std::vector<SensorCalibration> calibrations;
    EditableField boardRotation;
    std::vector<Px4CompassOrientation> compassOrientations;

    std::vector<SensorsSection> sections() const;
    std::vector<EditableField> fields() const;
    QSet<QString> rebootParams() const;
    bool operator==(const Px4SensorsConfig&) const = default;
};

// Which of the three priority slots holds a compass.
struct CompassPriority {
    // COMPASS_PRIO1_ID .. COMPASS_PRIO3_ID.
    std::array<EditableField, 3> slotFields;
    double deviceId = 0;
    // 1-based; none when no slot holds the compass.
    std::optional<int> slot;

    bool operator==(const CompassPriority&) const = default;
};

struct ArduPilotCompass {
    int number = 1;
    QString description;
    std::optional<bool> primary;
    std::optional<bool> external;
    std::optional<EditableField> use;
    std::optional<CompassPriority> priority;
    std::optional<EditableField> orientation;

    std::vector<EditableField> fields() const;
    bool operator==(const ArduPilotCompass&) const = default;
};

struct ArduPilotSensorsConfig {
    ArduPilotSensorsVehicle vehicle = ArduPilotSensorsVehicle::copter;
    std::vector<SensorCalibration> calibrations;
    EditableField orientation;
    std::vector<ArduPilotCompass> compasses;  // at most 3, in compass order

    std::vector<SensorsSection> sections() const;
    std::vector<EditableField> fields() const;
    QSet<QString> rebootParams() const;
    bool operator==(const ArduPilotSensorsConfig&) const = default;
};

// The vehicle reports nothing the section can show.
struct UnsupportedSensorsConfig {
    std::vector<SensorsSection> sections() const { return {}; }
    std::vector<EditableField> fields() const { return {}; }
    QSet<QString> rebootParams() const { return {}; }
    bool operator==(const UnsupportedSensorsConfig&) const = default;
};

using SensorsConfig = std::variant<Px4SensorsConfig, ArduPilotSensorsConfig, UnsupportedSensorsConfig>;

std::vector<SensorsSection> sensorsSections(const SensorsConfig& config);
std::vector<EditableField> sensorsFields(const SensorsConfig& config);
QSet<QString> sensorsRebootParams(const SensorsConfig& config);

// The calibrations, orientations and compass settings the parameters allow. `mavType` is the
// vehicle's MAV_TYPE, none until its identity arrived.
SensorsConfig buildSensorsConfig(AutopilotKind kind, const ParameterSet& params, std::optional<int> mavType);

// An ArduPilot compass device id as "IST8310 (I2C1)".
QString describeCompassDeviceId(std::int64_t id);

}  // namespace kestrix
