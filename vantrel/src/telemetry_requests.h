#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "clock.h"
#include "message_sink.h"
#include "request_message_slots.h"
#include "vehicle_registry.h"

namespace vantrel {

// Asks one vehicle for the telemetry the record needs. ArduPilot sends little more than its
// heartbeat until its data streams are requested: they are asked for until every message the
// record needs flows (position, attitude, GPS, battery, RC channels, VFR_HUD), and a message
// that REQUEST_DATA_STREAM does not bring is asked for on its own with SET_MESSAGE_INTERVAL.
// The home position is asked for until it arrives (and again after arming, when autopilots set
// a new home). Requests are repeated, since a lossy link may eat them.
class TelemetryRequests {
  public:
    TelemetryRequests(Route route, std::uint8_t component, bool ardupilot);

    // A message id of the vehicle's autopilot.
    void onMessage(std::uint32_t msgid, TimePoint now);
    void onArmed(TimePoint now);

    // Sends the requests that are due; the home request waits its turn for the vehicle's slot.
    void poll(TimePoint now, MessageSink& sink, RequestMessageSlots& slots);

    static constexpr Duration kStreamRetry = std::chrono::seconds(3);
    static constexpr Duration kHomeRetry = std::chrono::seconds(3);
    // A message not heard for this long does not flow (a vehicle that rebooted forgot its streams).
    static constexpr Duration kStreamStale = std::chrono::seconds(5);
    // Data-stream requests before the messages still missing are asked for one by one.
    static constexpr int kStreamAttempts = 2;

  private:
    void requestStreams(MessageSink& sink, TimePoint now);
    bool requestHome(MessageSink& sink, RequestMessageSlots& slots, TimePoint now);

    Route _route;
    std::uint8_t _component;
    bool _ardupilot;
    bool _homeKnown = false;
    std::map<std::uint32_t, TimePoint> _heard;  // the needed messages, when last heard
    int _streamAttempts = 0;                    // since a needed message went missing
    std::optional<TimePoint> _lastStreamRequest;
    std::optional<TimePoint> _lastHomeRequest;
};

}  // namespace vantrel
