#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace kestrix {

// What the vehicle-setup screens know of a sensor calibration, as the native calibration
// events are turned into it.

enum class CalibrationType { gyro, compass, accel, accelSimple, level, airspeed, pressure, compassMot };

// The last three are final.
enum class CalibrationPhase { starting, running, waitingForSide, succeeded, failed, cancelled };

// cancelRefused comes with a calibration that goes on: the vehicle would not cancel it.
enum class CalibrationFailureReason { none, rejected, autopilot, timeout, linkLost, cancelRefused };

// Why the autopilot refused to start; only with CalibrationFailureReason::rejected.
enum class CalibrationRejection { temporarilyRejected, denied, unsupported, failed, other };

// The accelerometer calibration orientations.
enum class VehicleSide { down, up, noseDown, tailDown, left, right };

struct CalibrationMessage {
    QString text;
    int severity = 6;  // MAVLink severity 0..7; 6 when the vehicle gave none

    bool operator==(const CalibrationMessage&) const = default;
};

struct CompassCalibrationProgress {
    int compass = 1;  // 1-based
    std::optional<int> progress;
    bool complete = false;
    std::optional<double> fitness;

    bool operator==(const CompassCalibrationProgress&) const = default;
};

// One progress report of a native sensor calibration.
struct CalibrationProgress {
    std::uint64_t requestId = 0;
    CalibrationType type = CalibrationType::gyro;
    CalibrationPhase phase = CalibrationPhase::starting;
    CalibrationFailureReason failureReason = CalibrationFailureReason::none;
    std::optional<CalibrationRejection> rejection;
    std::optional<int> progress;
    std::set<VehicleSide> sidesAsked;
    std::set<VehicleSide> sidesCompleted;
    std::optional<VehicleSide> currentSide;
    std::vector<CompassCalibrationProgress> compasses;
    std::optional<double> interference;  // CompassMot, percent
    std::optional<double> current;       // CompassMot, amperes
    std::optional<CalibrationMessage> message;

    bool operator==(const CalibrationProgress&) const = default;

    bool isFinal() const {
        return phase == CalibrationPhase::succeeded || phase == CalibrationPhase::failed ||
               phase == CalibrationPhase::cancelled;
    }
};

}  // namespace kestrix
