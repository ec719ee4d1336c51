/*
 * Builds the single-step request that switches autotune on under the caller's request id.
 */
#include "autotune_request.h"

#include "mavlink/enums.h"

namespace vantrel {

CommandRequest autotuneRequest(std::uint64_t requestId) {
    CommandStep step;
    step.command = kestrix::mavlink::MavCmd::DO_AUTOTUNE_ENABLE;
    // Only this parameter is set; the others keep the defaults of CommandStep.
    step.param[0] = 1;  // enable
    CommandRequest request;
    request.requestId = requestId;
    request.commandType = KESTRIX_COMMAND_AUTOTUNE;
    request.steps = {step};
    request.tracked = false;
    request.retransmit = false;
    request.progressEnds = true;
    return request;
}

}  // namespace vantrel
