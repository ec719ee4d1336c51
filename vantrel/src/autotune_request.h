#pragma once

#include <cstdint>

#include "command_sender.h"

namespace vantrel {

// One autotune poll: DO_AUTOTUNE_ENABLE. The application asks again every second while the
// tune runs, so the vehicle's first answer ends the request, IN_PROGRESS with its progress
// included, and nothing is retransmitted or held.
CommandRequest autotuneRequest(std::uint64_t requestId);

}  // namespace vantrel
