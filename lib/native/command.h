#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "kestrix_core.h"
#include "native/vehicle_id.h"

namespace kestrix {

// The core's commands (ABI numbers).
enum class CommandType {
    arm = 0,
    disarm = 1,
    takeoff = 2,
    land = 3,
    rtl = 4,
    pause = 5,
    resume = 6,
    changeAltitude = 7,
    goTo = 8,
    orbit = 9,
    startMission = 10,
    changeSpeed = 11,
    actuatorTest = 12,
    sensorFactoryReset = 13,
    reboot = 14,
    paramResetDefaults = 15,
    autotune = 16,
    rcCalibration = 17,
};

// A vehicle's answer to a command (ABI numbers); 0..6 are MAVLink's results, timeout is the
// core's report that the vehicle never answered.
enum class CommandResult {
    accepted = 0,
    temporarilyRejected = 1,
    denied = 2,
    unsupported = 3,
    failed = 4,
    inProgress = 5,
    canceled = 6,
    timeout = 254,
    unknown = 255,
};

// No command for a number that names none.
std::optional<CommandType> commandTypeFromAbi(std::int32_t number);
// Unknown numbers read as CommandResult::unknown.
CommandResult commandResultFromAbi(std::int32_t number);
// The member name of a command result ("accepted", "temporarilyRejected", ...).
QString commandResultName(CommandResult result);

// One command to send. The meaning of the three parameters depends on the command.
struct CommandRequest {
    std::uint64_t requestId = 0;
    CommandType type = CommandType::arm;
    double param1 = 0;
    double param2 = 0;
    double param3 = 0;

    bool operator==(const CommandRequest&) const = default;

    // Fills the zero-filled record; param4 is always 0. A request id of 0 could never be
    // matched to its acknowledgement: KestrixInvalidArgumentException, nothing written.
    void writeTo(KestrixCommand& record) const;
};

// The outcome of a command, reported under the request id it was sent with.
struct CommandAck {
    std::uint64_t requestId = 0;
    VehicleId vehicle;
    std::optional<CommandType> command;
    CommandResult result = CommandResult::unknown;
    // Percent 0..254 while in progress.
    std::optional<int> progress;

    bool operator==(const CommandAck&) const = default;

    static CommandAck fromNative(const KestrixCommandAck& record);
};

}  // namespace kestrix
