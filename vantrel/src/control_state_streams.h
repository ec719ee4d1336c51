#pragma once

#include <cstdint>
#include <vector>

#include "command_sender.h"

namespace vantrel {

// The SET_MESSAGE_INTERVAL requests that select a controller-state stream, in the order they go out:
//   attitude: ATTITUDE and ATTITUDE_TARGET at 50 Hz, the position pair back to its default;
//   position: LOCAL_POSITION_NED and POSITION_TARGET_LOCAL_NED at 20 Hz, the attitude pair back
//             to its default;
//   defaultRate: all four back to their defaults.
// Switching streams so never leaves the other pair running fast. The requests are repeated on
// silence and their answers not reported. `stream` is a checked KestrixControlStream.
std::vector<CommandRequest> controlStreamRequests(std::int32_t stream);

constexpr float kAttitudeIntervalUs = 20000;
constexpr float kPositionIntervalUs = 50000;

}  // namespace vantrel
