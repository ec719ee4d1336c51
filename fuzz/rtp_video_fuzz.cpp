// The live-video chain on arbitrary datagrams: RTP ordering, H.264 depacketising, access units
// and the MPEG transport stream written to a player, on a fake clock. The input is a series of
// records: one control byte (bit 0: a player connects; bit 1: it is lost; the other six bits:
// milliseconds to let pass), a two-byte length and that many bytes of datagram. Hostile input
// must never crash, read out of bounds or let memory grow past the relay's bounds.
#include <QByteArray>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/fake_clock.h"
#include "video/rtp_h264_relay_core.h"

namespace {

class CountingPlayer final : public kestrix::RtpH264RelayCore::Player {
  public:
    void write(const QByteArray& bytes) override { written += bytes.size(); }
    std::int64_t unsentBytes() const override { return 0; }
    std::int64_t written = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrix;
  FakeClock clock;
  RtpH264RelayCore core(clock, {}, [] {});
  CountingPlayer player;
  core.begin();
  std::size_t at = 0;
  while (at + 3 <= size) {
    const std::uint8_t control = data[at];
    const std::size_t length = std::min<std::size_t>(std::size_t(data[at + 1]) << 8 | data[at + 2], size - at - 3);
    at += 3;
    if ((control & 1) && core.mayAcceptPlayer()) core.playerConnected(&player);
    if (control & 2) core.playerLost(&player);
    core.onDatagram(QByteArray(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(length)));
    at += length;
    clock.advance(std::chrono::milliseconds(control >> 2));
    // What the relay holds stays within its bound whatever it is sent.
    if (core.heldBytes() > 2 * RtpH264RelayCore::Options{}.maxBacklogBytes + 65536) std::abort();
  }
  core.end();
  return 0;
}
