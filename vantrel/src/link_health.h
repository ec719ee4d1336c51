#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "clock.h"
#include "kestrix_core.h"
#include "sequence_loss.h"

namespace vantrel {

struct LinkHealthSettings {
    // Connected while an autopilot's heartbeat was heard within this window.
    Duration window = std::chrono::seconds(3);
    // A status goes out at least this often, besides every change of the connected state.
    Duration reportInterval = std::chrono::seconds(1);
};

// The health of one link: connected or not, loss rate from sequence gaps over the last few
// seconds, dropped frames since the link opened, and the round trip of the latest time sync.
// Its first status (not connected) is due at once.
class LinkHealth {
public:
    LinkHealth(std::uint8_t linkId, LinkHealthSettings settings, TimePoint now);

    void setWindow(Duration window) { _settings.window = window; }

    // Every frame of a vehicle: `sender` names the peer, system (bits 8-15) and component it
    // came from.
    void onFrame(std::uint64_t sender, std::uint8_t seq, TimePoint now);
    // The vehicle of that system is gone: when it comes back its numbering starts afresh.
    void forgetSystem(std::uint8_t system);
    void onAutopilotHeartbeat(TimePoint now);
    void onRoundTrip(Duration roundTrip);
    // The transport closed: not connected until heartbeats come again; numbering starts afresh.
    void onTransportDown(TimePoint now);

    bool connected() const { return _connected; }

    // The status to report now, if one is due.
    std::optional<KestrixLinkStatus> poll(TimePoint now);

private:
    static constexpr int kLossBuckets = 5;  // one per second
    struct Bucket {
        std::uint32_t received = 0;
        std::uint32_t lost = 0;
    };

    Bucket& bucketAt(TimePoint now);
    float lossRate(TimePoint now) const;

    std::uint8_t _linkId;
    LinkHealthSettings _settings;
    TimePoint _opened;
    bool _connected = false;
    bool _changed = true;
    TimePoint _lastHeartbeat{};
    std::optional<TimePoint> _lastReport;
    std::optional<Duration> _roundTrip;
    std::uint32_t _dropped = 0;
    SequenceLoss _sequences;
    std::array<Bucket, kLossBuckets> _buckets{};
    std::array<std::int64_t, kLossBuckets> _bucketSecond{};
};

}  // namespace vantrel
