#pragma once

#include <cstdint>
#include <optional>

#include "clock.h"
#include "message_sink.h"

namespace vantrel {

// Asks one vehicle for the telemetry the record needs: ArduPilot sends little more than its
// heartbeat until its data streams are requested; the home position is asked for until it
// arrives (and again after arming, when autopilots set a new home). Requests are repeated,
// since a lossy link may eat them.
class TelemetryRequests {
public:
    TelemetryRequests(Route route, std::uint8_t component, bool ardupilot);

    // A message id of the vehicle's autopilot.
    void onMessage(std::uint32_t msgid);
    void onArmed(TimePoint now);

    // Sends the requests that are due.
    void poll(TimePoint now, MessageSink& sink);

    static constexpr Duration kStreamRetry = std::chrono::seconds(3);
    static constexpr Duration kHomeRetry = std::chrono::seconds(3);

private:
    void requestStreams(MessageSink& sink);
    void requestHome(MessageSink& sink);

    Route _route;
    std::uint8_t _component;
    bool _streaming;
    bool _homeKnown = false;
    std::optional<TimePoint> _lastStreamRequest;
    std::optional<TimePoint> _lastHomeRequest;
};

}  // namespace vantrel
