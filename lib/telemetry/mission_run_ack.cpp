/*
 * Maps each acknowledgement result to a fixed text spelled like its enumerator.
 */
#include "telemetry/mission_run_ack.h"

namespace kestrix {

QString missionRunAckResultName(MissionRunAckResult result) {
    // There is no default case, so compilers that check enum switches can warn when a new result
    // lacks a name.
    switch (result) {
        case MissionRunAckResult::accepted:
            return QStringLiteral("accepted");
        case MissionRunAckResult::temporarilyRejected:
            return QStringLiteral("temporarilyRejected");
        case MissionRunAckResult::denied:
            return QStringLiteral("denied");
        case MissionRunAckResult::unsupported:
            return QStringLiteral("unsupported");
        case MissionRunAckResult::failed:
            return QStringLiteral("failed");
        case MissionRunAckResult::inProgress:
            return QStringLiteral("inProgress");
        case MissionRunAckResult::canceled:
            return QStringLiteral("canceled");
        case MissionRunAckResult::timeout:
            return QStringLiteral("timeout");
        case MissionRunAckResult::unknown:
            return QStringLiteral("unknown");
    }
    // Reached only by a value outside the listed results, such as one cast from an integer.
    return QStringLiteral("unknown");
}

}  // namespace kestrix
