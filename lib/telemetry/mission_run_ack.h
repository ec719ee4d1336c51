#pragma once

#include <QString>

#include "telemetry/mission_run_command.h"

namespace kestrix {

// The vehicle's answer to a mission-run command. The first seven members are the MAVLink
// command results 0 to 6; timeout is the core's report that the vehicle did not answer in time;
// unknown is any other result.
enum class MissionRunAckResult {
    accepted,
    temporarilyRejected,
    denied,
    unsupported,
    failed,
    inProgress,
    canceled,
    timeout,
    unknown,
};

// The member name ("temporarilyRejected"): failure messages and the reason of a rejection.
QString missionRunAckResultName(MissionRunAckResult result);

struct MissionRunAck {
    int linkId = 0;
    int systemId = 0;
    MissionRunCommand command = MissionRunCommand::start;
    MissionRunAckResult result = MissionRunAckResult::unknown;

    bool operator==(const MissionRunAck&) const = default;
};

}  // namespace kestrix
