/*
 * Issues a time sync request whenever the interval has passed and recognises answers by the stamp
 * they echo, so the round trip needs the local clock alone. due() records each stamp in a small
 * ring; onTimeSync() finds it there and clears it, so a repeated answer is not measured twice.
 */
#include "latency_probe.h"

namespace vantrel {

namespace mav = kestrix::mavlink;

std::int64_t LatencyProbe::stamp(TimePoint time) {
    // Nanoseconds of the steady clock; never 0, which marks a free slot.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
    return ns == 0 ? 1 : ns;
}

std::optional<mav::TimeSync> LatencyProbe::due(TimePoint now) {
    if (_lastRequest && now - *_lastRequest < _interval) {
        return std::nullopt;
    }
    _lastRequest = now;
    mav::TimeSync request;
    request.tc1 = 0;
    request.ts1 = stamp(now);
    // The fifth request overwrites the oldest of four slots: at one per second, an answer four
    // seconds late no longer matches.
    _open[_next] = request.ts1;
    _next = (_next + 1) % _open.size();
    return request;
}

std::optional<Duration> LatencyProbe::onTimeSync(const mav::TimeSync& message, std::uint8_t ourSystem, TimePoint now) {
    if (message.tc1 == 0) {
        return std::nullopt;  // a request of the vehicle's own
    }
    if (message.target_system != 0 && message.target_system != ourSystem) {
        return std::nullopt;
    }
    for (auto& open : _open) {
        // Without the test for 0, an echoed stamp of 0 would match a free slot.
        if (open != 0 && open == message.ts1) {
            open = 0;
            const std::int64_t roundTrip = stamp(now) - message.ts1;
            if (roundTrip < 0) {
                return std::nullopt;
            }
            return std::chrono::duration_cast<Duration>(std::chrono::nanoseconds(roundTrip));
        }
    }
    return std::nullopt;
}

}  // namespace vantrel
