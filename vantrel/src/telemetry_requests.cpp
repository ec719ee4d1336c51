/*
 * Works out from the messages heard so far which telemetry requests a vehicle still needs, and
 * sends them. onMessage() notes arrivals and onArmed() forgets the home position, but only poll()
 * sends, so it has to be called regularly. Stream requests and the home request each keep their
 * own retry time, and the home request must also win a slot shared with other requests.
 */
#include "telemetry_requests.h"

#include <vector>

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
    {mav::MavDataStream::EXTENDED_STATUS, 2}, {mav::MavDataStream::POSITION, 5},
    {mav::MavDataStream::EXTRA1, 10},         {mav::MavDataStream::EXTRA2, 4},
    {mav::MavDataStream::EXTRA3, 2},          {mav::MavDataStream::RC_CHANNELS, 2},
};

// The messages the record is made of, the ArduPilot stream that carries each and its rate.
struct Needed {
    std::uint32_t msgid;
    std::uint8_t stream;
    std::uint16_t hz;
};
// The rates repeat those of kArduPilotStreams, so a message asked for on its own is requested at
// the pace its stream would have had.
constexpr Needed kNeeded[] = {
    {mav::GlobalPositionInt::kId, mav::MavDataStream::POSITION, 5},
    {mav::Attitude::kId, mav::MavDataStream::EXTRA1, 10},
    {mav::GpsRawInt::kId, mav::MavDataStream::EXTENDED_STATUS, 2},
    {mav::SysStatus::kId, mav::MavDataStream::EXTENDED_STATUS, 2},  // battery
    {mav::RcChannels::kId, mav::MavDataStream::RC_CHANNELS, 2},
    {mav::VfrHud::kId, mav::MavDataStream::EXTRA2, 4},
};

}  // namespace

TelemetryRequests::TelemetryRequests(Route route, std::uint8_t component, bool ardupilot)
    : _route(route), _component(component), _ardupilot(ardupilot) {}

void TelemetryRequests::onMessage(std::uint32_t msgid, TimePoint now) {
    if (msgid == mav::HomePosition::kId) {
        _homeKnown = true;
    }
    for (const Needed& needed : kNeeded) {
        if (needed.msgid == msgid) {
            _heard.insert_or_assign(msgid, now);
        }
    }
}

void TelemetryRequests::onArmed(TimePoint) {
    _homeKnown = false;
    // Lets the next poll() ask at once instead of waiting out the rest of kHomeRetry.
    _lastHomeRequest.reset();
}

void TelemetryRequests::poll(TimePoint now, MessageSink& sink, RequestMessageSlots& slots) {
    if (_ardupilot && (!_lastStreamRequest || now - *_lastStreamRequest >= kStreamRetry)) {
        requestStreams(sink, now);
    }
    // requestHome() stands last so that it tries for the slot only when a request is due. If
    // refused, `_lastHomeRequest` stays as it was and the next poll() tries again.
    if (!_homeKnown && (!_lastHomeRequest || now - *_lastHomeRequest >= kHomeRetry) &&
        requestHome(sink, slots, now)) {
        _lastHomeRequest = now;
    }
}

void TelemetryRequests::requestStreams(MessageSink& sink, TimePoint now) {
    std::vector<Needed> missing;
    for (const Needed& needed : kNeeded) {
        const auto heard = _heard.find(needed.msgid);
        if (heard == _heard.end() || now - heard->second >= kStreamStale) {
            missing.push_back(needed);
        }
    }
    // Leaves `_lastStreamRequest` alone, so once the retry pause is over every poll() looks for
    // stale messages. The zeroed count makes a later loss start with whole streams again.
    if (missing.empty()) {
        _streamAttempts = 0;
        return;
    }
    _lastStreamRequest = now;
    // With messages still missing, rounds at 0 s and 3 s ask for the streams; from 6 s on the
    // count has reached 2 and the loop below takes over.
    if (_streamAttempts++ < kStreamAttempts) {
        for (const StreamRate& rate : kArduPilotStreams) {
            mav::RequestDataStream request;
            request.target_system = _route.system;
            request.target_component = _component;
            request.req_stream_id = rate.stream;
            request.req_message_rate = rate.hz;
            request.start_stop = 1;
            sink.sendMessage(_route, request);
        }
        return;
    }
    // The streams were asked for and these still do not come: each on its own.
    for (const Needed& needed : missing) {
        mav::CommandLong command;
        command.target_system = _route.system;
        command.target_component = _component;
        command.command = mav::MavCmd::SET_MESSAGE_INTERVAL;
        // Command parameters are floats, which hold whole numbers up to 2^24 exactly, enough for a
        // MAVLink message id.
        command.param1 = static_cast<float>(needed.msgid);
        // For example, 5 Hz becomes an interval of 200000.
        command.param2 = 1e6f / static_cast<float>(needed.hz);  // microseconds
        sink.sendMessage(_route, command);
    }
}

bool TelemetryRequests::requestHome(MessageSink& sink, RequestMessageSlots& slots, TimePoint now) {
    if (!slots.take(VehicleKey{_route.link, _route.system}, mav::HomePosition::kId, now,
                    std::chrono::seconds(1))) {
        return false;  // another request is in flight: its answer must stay recognisable
    }
    mav::CommandLong command;
    command.target_system = _route.system;
    command.target_component = _component;
    command.command = mav::MavCmd::REQUEST_MESSAGE;
    command.param1 = static_cast<float>(mav::HomePosition::kId);
    sink.sendMessage(_route, command);
    return true;
}

}  // namespace vantrel
