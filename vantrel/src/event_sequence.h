#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "clock.h"
#include "mavlink/messages.h"
#include "message_sink.h"

namespace vantrel {

// The events of one sender (a component of a vehicle), handed on once each and in the order of
// their sequence numbers.
//
// The first event or CURRENT_EVENT_SEQUENCE heard fixes where the sequence starts; nothing
// older is asked for. An event past a gap is held back and the missing ones are requested with
// REQUEST_EVENT, as are those a CURRENT_EVENT_SEQUENCE shows were lost after the last one. The
// held events go on when the gap fills, when the sender answers that the missing ones are gone
// (RESPONSE_EVENT_ERROR), or when `attempts` requests went unanswered. A gap wider than `maxGap`
// is not requested: the sequence starts again after it, and so it does when the sender's
// numbers jump far back (it restarted). So no more than `maxGap` events are ever held or asked
// for at a time.
class EventSequence {
  public:
    struct Settings {
        Duration retry = std::chrono::milliseconds(500);
        int attempts = 3;
        std::uint16_t maxGap = 64;
    };

    // `route` and `component` address the sender; `ourSystem` tells our error answers from
    // those for other ground stations.
    EventSequence(Route route, std::uint8_t component, std::uint8_t ourSystem, Settings settings);

    // Each returns the events to hand on now, in order.
    std::vector<kestrix::mavlink::Event> onEvent(const kestrix::mavlink::Event& event, TimePoint now,
                                                 MessageSink& sink);
    std::vector<kestrix::mavlink::Event> onCurrentSequence(
        const kestrix::mavlink::CurrentEventSequence& current, TimePoint now, MessageSink& sink);
    std::vector<kestrix::mavlink::Event> onError(const kestrix::mavlink::ResponseEventError& error,
                                                 TimePoint now, MessageSink& sink);
    std::vector<kestrix::mavlink::Event> poll(TimePoint now, MessageSink& sink);
    // The held events in order, gaps and all (the sender is gone).
    std::vector<kestrix::mavlink::Event> flush();

    // Whether events are missing and being waited for.
    bool waiting() const { return _deadline.has_value(); }
    std::size_t held() const { return _held.size(); }

  private:
    using Events = std::vector<kestrix::mavlink::Event>;

    // Distance of `sequence` after the next one to hand on (negative: before it).
    int distance(std::uint16_t sequence) const;
    bool isHeld(std::uint16_t sequence) const;
    bool isLost(std::uint16_t sequence) const;
    // Neither held nor known to be gone: still to be asked for.
    bool isMissing(std::uint16_t sequence) const;
    // The distance of the last sequence known to exist, or -1 when nothing is missing.
    int knownEnd() const;
    void restartAt(std::uint16_t sequence, Events& out);
    void release(Events& out);
    void deliver(const kestrix::mavlink::Event& event, Events& out);
    void requestMissing(int fromDistance, TimePoint now, MessageSink& sink);
    void settle(TimePoint now, MessageSink& sink);

    Route _route;
    std::uint8_t _component;
    std::uint8_t _ourSystem;
    Settings _settings;
    std::optional<std::uint16_t> _next;       // none before the first contact
    std::optional<std::uint16_t> _announced;  // the sender's latest, when beyond the next
    Events _held;                             // events past a gap
    std::vector<std::uint16_t> _lost;         // missing ones the sender no longer has
    std::optional<TimePoint> _deadline;       // while requests are out
    int _attempts = 0;
    std::optional<std::uint16_t> _requestedUpTo;  // the last sequence asked for in this round
};

}  // namespace vantrel
