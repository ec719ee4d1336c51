/*
 * Keeps autotune acknowledgements alone and starts from refused, so a result other than in
 * progress, accepted or failed, such as denied or temporarily rejected, is reported as refused.
 */
#include "native/autotune_ack.h"

namespace kestrix {

std::optional<AutotuneAckModel> AutotuneAckModel::fromNative(const CommandAck& ack) {
    if (ack.command != CommandType::autotune) {
        return std::nullopt;
    }
    AutotuneOutcome outcome = AutotuneOutcome::refused;
    if (ack.result == CommandResult::inProgress || ack.result == CommandResult::accepted) {
        outcome = AutotuneOutcome::running;
    } else if (ack.result == CommandResult::failed) {
        outcome = AutotuneOutcome::failed;
    }
    return AutotuneAckModel{ack.vehicle.link, ack.vehicle.system, AutotuneReply{outcome, ack.progress}};
}

}  // namespace kestrix
