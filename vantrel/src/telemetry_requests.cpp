#include "telemetry_requests.h"

#include "mavlink/enums.h"
#include "mavlink/messages.h"

namespace vantrel {

namespace mav = kestrix::mavlink;

namespace {

struct StreamRate {
    std::uint8_t stream;
    std::uint16_t hz;
};

// Position and attitude quick enough for a smooth map and horizon; status and battery slower.
constexpr StreamRate kArduPilotStreams[] = {
    {mav::MavDataStream::EXTENDED_STATUS, 2}, {mav::MavDataStream::POSITION, 5}, {mav::MavDataStream::EXTRA1, 10},
    {mav::MavDataStream::EXTRA2, 4},          {mav::MavDataStream::EXTRA3, 2},   {mav::MavDataStream::RC_CHANNELS, 2},
};

}  // namespace

TelemetryRequests::TelemetryRequests(Route route, std::uint8_t component, bool ardupilot)
    : _route(route), _component(component), _streaming(!ardupilot) {}

void TelemetryRequests::onMessage(std::uint32_t msgid) {
    if (msgid == mav::GlobalPositionInt::kId || msgid == mav::Attitude::kId) {
        _streaming = true;
    } else if (msgid == mav::HomePosition::kId) {
        _homeKnown = true;
    }
}

void TelemetryRequests::onArmed(TimePoint) {
    _homeKnown = false;
    _lastHomeRequest.reset();
}

void TelemetryRequests::poll(TimePoint now, MessageSink& sink) {
    if (!_streaming && (!_lastStreamRequest || now - *_lastStreamRequest >= kStreamRetry)) {
        _lastStreamRequest = now;
        requestStreams(sink);
    }
    if (!_homeKnown && (!_lastHomeRequest || now - *_lastHomeRequest >= kHomeRetry)) {
        _lastHomeRequest = now;
        requestHome(sink);
    }
}

void TelemetryRequests::requestStreams(MessageSink& sink) {
    for (const StreamRate& rate : kArduPilotStreams) {
        mav::RequestDataStream request;
        request.target_system = _route.system;
        request.target_component = _component;
        request.req_stream_id = rate.stream;
        request.req_message_rate = rate.hz;
        request.start_stop = 1;
        sink.sendMessage(_route, request);
    }
}

void TelemetryRequests::requestHome(MessageSink& sink) {
    mav::CommandLong command;
    command.target_system = _route.system;
    command.target_component = _component;
    command.command = mav::MavCmd::REQUEST_MESSAGE;
    command.param1 = static_cast<float>(mav::HomePosition::kId);
    sink.sendMessage(_route, command);
}

}  // namespace vantrel
