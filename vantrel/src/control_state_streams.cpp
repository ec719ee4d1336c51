/*
 * Builds four interval requests for a stream choice, one per message. A pair that is not selected
 * gets the default interval, so any value other than attitude or position resets both pairs.
 */
#include "control_state_streams.h"

#include "mavlink/enums.h"
#include "mavlink/messages.h"

namespace vantrel {

namespace mav = kestrix::mavlink;

namespace {

// In SET_MESSAGE_INTERVAL an interval of 0 asks for the vehicle's default rate; it does not stop
// the message.
constexpr float kDefaultInterval = 0;

CommandRequest intervalRequest(std::uint32_t message, float intervalUs) {
    CommandStep step;
    step.command = mav::MavCmd::SET_MESSAGE_INTERVAL;
    // MAVLink message ids have at most 24 bits, so a float carries them exactly.
    step.param[0] = static_cast<float>(message);
    step.param[1] = intervalUs;
    CommandRequest request;
    request.steps = {step};
    request.tracked = false;
    return request;
}

}  // namespace

std::vector<CommandRequest> controlStreamRequests(std::int32_t stream) {
    const float attitude = stream == KESTRIX_CONTROL_STREAM_ATTITUDE ? kAttitudeIntervalUs : kDefaultInterval;
    const float position = stream == KESTRIX_CONTROL_STREAM_POSITION ? kPositionIntervalUs : kDefaultInterval;
    return {
        intervalRequest(mav::Attitude::kId, attitude),
        intervalRequest(mav::AttitudeTarget::kId, attitude),
        intervalRequest(mav::LocalPositionNed::kId, position),
        intervalRequest(mav::PositionTargetLocalNed::kId, position),
    };
}

}  // namespace vantrel
