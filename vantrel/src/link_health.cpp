/*
 * Turns the frames, heartbeats and time sync results of one link into a periodic status. Sequence
 * gaps are counted both in a ring of one-second buckets, for the loss rate, and in a running
 * total. The event calls only update state and mark a change of connection; poll() notices a
 * heartbeat that has gone missing and decides whether a status is due, so it has to be called
 * regularly.
 */
#include "link_health.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel {

namespace {
std::int64_t secondsSince(TimePoint origin, TimePoint now) {
    return std::chrono::duration_cast<std::chrono::seconds>(now - origin).count();
}
}  // namespace

LinkHealth::LinkHealth(std::uint8_t linkId, LinkHealthSettings settings, TimePoint now)
    : _linkId(linkId), _settings(settings), _opened(now) {
    // -1 marks a bucket never used, since 0 is a valid second.
    _bucketSecond.fill(-1);
}

LinkHealth::Bucket& LinkHealth::bucketAt(TimePoint now) {
    const std::int64_t second = secondsSince(_opened, now);
    // Seconds count from the opening of the link: second 7 falls in slot 2, and if that still
    // holds second 2 it is emptied first.
    const auto index = static_cast<std::size_t>(second % kLossBuckets);
    if (_bucketSecond[index] != second) {
        _bucketSecond[index] = second;
        _buckets[index] = Bucket{};
    }
    return _buckets[index];
}

void LinkHealth::onFrame(std::uint64_t sender, std::uint8_t seq, TimePoint now) {
    const std::uint32_t lost = _sequences.onFrame(sender, seq);
    Bucket& bucket = bucketAt(now);
    ++bucket.received;
    bucket.lost += lost;
    _dropped += lost;
}

void LinkHealth::forgetSystem(std::uint8_t system) {
    _sequences.forgetIf([&](std::uint64_t sender) { return ((sender >> 8) & 0xFF) == system; });
}

void LinkHealth::onAutopilotHeartbeat(TimePoint now) {
    _lastHeartbeat = now;
    if (!_connected) {
        _connected = true;
        _changed = true;
    }
}

void LinkHealth::onRoundTrip(Duration roundTrip) { _roundTrip = roundTrip; }

void LinkHealth::onTransportDown(TimePoint) {
    _sequences.reset();
    _roundTrip.reset();
    if (_connected) {
        _connected = false;
        _changed = true;
    }
}

float LinkHealth::lossRate(TimePoint now) const {
    const std::int64_t second = secondsSince(_opened, now);
    std::uint64_t received = 0;
    std::uint64_t lost = 0;
    for (int i = 0; i < kLossBuckets; ++i) {
        // Quiet seconds clear no bucket, so age is checked here: at second 7, seconds 3 to 7 count
        // and second 2 does not.
        if (_bucketSecond[i] >= 0 && second - _bucketSecond[i] < kLossBuckets) {
            received += _buckets[i].received;
            lost += _buckets[i].lost;
        }
    }
    // NaN says nothing was heard, where 0 would claim a link without loss. 95 received and 5 lost
    // give 0.05.
    if (received + lost == 0) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    return static_cast<float>(static_cast<double>(lost) / static_cast<double>(received + lost));
}

std::optional<KestrixLinkStatus> LinkHealth::poll(TimePoint now) {
    if (_connected && now - _lastHeartbeat > _settings.window) {
        _connected = false;
        _changed = true;
        _roundTrip.reset();
    }
    // A change of connection goes out without waiting for the interval, which then runs anew from
    // that report.
    if (!_changed && _lastReport && now - *_lastReport < _settings.reportInterval) {
        return std::nullopt;
    }
    _changed = false;
    _lastReport = now;
    KestrixLinkStatus status{};
    status.link_id = _linkId;
    status.connected = _connected ? 1 : 0;
    status.loss_rate = lossRate(now);
    // This value means no round trip is known; a measured one is capped one below it so the two
    // cannot be confused.
    status.latency_ms = 0xFFFFFFFFu;
    if (_roundTrip) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*_roundTrip).count();
        status.latency_ms = static_cast<std::uint32_t>(std::min<std::int64_t>(ms, 0xFFFFFFFEll));
    }
    status.dropped_packets = _dropped;
    return status;
}

}  // namespace vantrel
