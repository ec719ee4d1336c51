#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "clock.h"
#include "mavlink/messages.h"

namespace vantrel {

// Measures a link's round trip with TIMESYNC: a request carries our time in ts1, the vehicle
// answers with its own time in tc1 and our ts1 unchanged. Only answers to requests we sent
// recently count.
class LatencyProbe {
public:
    explicit LatencyProbe(Duration interval = std::chrono::seconds(1)) : _interval(interval) {}

    // The request to send now, if one is due.
    std::optional<kestrix::mavlink::TimeSync> due(TimePoint now);

    // A TIMESYNC that reached us; the round trip when it answers one of our requests.
    // `ourSystem` is our system id: answers addressed to another ground station are not ours.
    std::optional<Duration> onTimeSync(const kestrix::mavlink::TimeSync& message, std::uint8_t ourSystem,
                                       TimePoint now);

private:
    static std::int64_t stamp(TimePoint time);

    Duration _interval;
    std::optional<TimePoint> _lastRequest;
    // Requests still open, by the ts1 they carried (0 = free slot).
    std::array<std::int64_t, 4> _open{};
    std::size_t _next = 0;
};

}  // namespace vantrel
