#pragma once

#include <QByteArray>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace kestrix {

// Puts the RTP packets of one source back into sequence order. A gap is waited for until the
// oldest held packet has waited 30 ms, or at once when more than 64 packets are held. It has no
// clock of its own: the caller passes the arrival time and drives expiry through deadline()
// and drain().
class RtpReorderBuffer {
  public:
    using Time = std::chrono::microseconds;

    static constexpr Time kHoldTime{30000};
    static constexpr std::size_t kMostHeld = 64;

    // The packets that may be processed now, in order (possibly none). Datagrams that are not
    // RTP version 2, or are RTCP, are dropped and lock nothing; packets of another SSRC come
    // back at once.
    std::vector<QByteArray> push(const QByteArray& packet, Time arrival);
    // When the oldest held packet's hold runs out; none when nothing is held.
    std::optional<Time> deadline() const;
    // What became releasable by the passage of time.
    std::vector<QByteArray> drain(Time now);
    // Forgets the held packets, the locked SSRC and the expected number.
    void reset();

    std::optional<std::uint16_t> expected() const { return _expected; }

  private:
    struct Held {
        std::uint16_t sequence;
        QByteArray packet;
        Time arrival;
    };

    int distance(std::uint16_t sequence) const;
    std::vector<Held>::iterator find(std::uint16_t sequence);
    void releaseRun(std::vector<QByteArray>& out);
    std::uint16_t earliestHeld() const;
    void releaseAll(std::vector<QByteArray>& out);

    // Held packets in insertion order; at most 65 of them, so a scan beats a map.
    std::vector<Held> _held;
    std::optional<std::uint32_t> _ssrc;
    std::optional<std::uint16_t> _expected;
};

}  // namespace kestrix
