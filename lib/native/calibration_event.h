#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "kestrix_core.h"
#include "native/command.h"
#include "native/vehicle_id.h"

namespace kestrix {

// The core's sensor calibrations (ABI numbers).
enum class CalibrationKind {
    gyro = 0,
    compass = 1,
    accel = 2,
    accelSimple = 3,
    level = 4,
    airspeed = 5,
    pressure = 6,
    compassMot = 7,
};

// Where a calibration stands; waiting: the vehicle waits to be placed on the current side.
enum class CalibrationState {
    starting = 0,
    running = 1,
    waiting = 2,
    succeeded = 3,
    failed = 4,
    cancelled = 5,
};

enum class CalibrationFailure {
    none = 0,
    rejected = 1,   // the autopilot refused to start
    autopilot = 2,  // the autopilot reported failure
    timeout = 3,
    linkLost = 4,
    cancelRefused = 5,  // not final: the vehicle would not cancel and keeps the calibration open
};

// The accelerometer orientations in declared order, each with its bit mask.
enum class CalibrationSide {
    down = 1,  // level, right way up
    up = 2,    // upside down
    noseDown = 4,
    tailDown = 8,
    left = 16,  // left side down
    right = 32,
};

// No member for a number that names none.
std::optional<CalibrationKind> calibrationKindFromAbi(std::int32_t number);
std::optional<CalibrationState> calibrationStateFromAbi(std::int32_t number);
std::optional<CalibrationFailure> calibrationFailureFromAbi(std::int32_t number);
// The members whose mask shares a bit with `mask`, in declared order.
std::vector<CalibrationSide> calibrationSidesFromMask(std::uint8_t mask);

// A calibration to start.
struct CalibrationRequest {
    std::uint64_t requestId = 0;
    CalibrationKind kind = CalibrationKind::gyro;

    bool operator==(const CalibrationRequest&) const = default;

    // Fills the zero-filled record. A request id of 0 could never be matched to its events:
    // KestrixInvalidArgumentException, nothing written.
    void writeTo(KestrixCalibrationRequest& record) const;
};

// One compass in a calibration event.
struct CompassCalibration {
    int index = 0;  // 0..2
    std::optional<int> progress;
    bool complete = false;
    std::optional<double> fitness;

    bool operator==(const CompassCalibration&) const = default;
};

// One progress report of a calibration, in record order.
struct CalibrationEvent {
    std::uint64_t requestId = 0;
    VehicleId vehicle;
    std::optional<CalibrationKind> kind;
    std::optional<CalibrationState> state;
    std::optional<CalibrationFailure> failure;
    std::optional<CommandResult> commandResult;  // of the start request
    std::optional<int> progress;
    std::vector<CalibrationSide> sidesAsked;
    std::vector<CalibrationSide> sidesCompleted;
    std::optional<CalibrationSide> currentSide;
    std::vector<CompassCalibration> compasses;     // one for each compass reported, by index
    std::optional<double> compassMotInterference;  // percent
    std::optional<double> compassMotCurrent;       // amperes
    std::optional<int> severity;                   // MAVLink severity 0..7
    QString message;

    bool operator==(const CalibrationEvent&) const = default;

    static CalibrationEvent fromNative(const KestrixCalibrationEvent& record);
};

}  // namespace kestrix
