#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kestrix {

// CRC-32/MPEG-2: polynomial 0x04C11DB7, initial all ones, MSB first, no reflection, no final
// inversion.
std::uint32_t crc32Mpeg2(const char* data, qsizetype size);
inline std::uint32_t crc32Mpeg2(const QByteArray& bytes) { return crc32Mpeg2(bytes.constData(), bytes.size()); }

// Packs H.264 access units into 188-byte MPEG-2 transport stream packets: one program (1, PMT
// on PID 0x1000) with one H.264 stream on PID 0x100, PAT and PMT before every key frame, one
// PES per access unit with its PTS, and a PCR 100 ms behind it on the first packet of each.
// One muxer serves one player connection: its continuity counters start at 0.
class MpegTsH264Muxer {
  public:
    static constexpr int kPacketSize = 188;
    static constexpr std::uint16_t kPatPid = 0x0000;
    static constexpr std::uint16_t kPmtPid = 0x1000;
    static constexpr std::uint16_t kVideoPid = 0x0100;

    // units: the start-coded NAL units of one frame; timestamp: its 90 kHz RTP time stamp.
    // Returns a whole number of TS packets.
    QByteArray accessUnit(const std::vector<QByteArray>& units, std::uint32_t timestamp, bool keyFrame);

    static const QByteArray& patSection();
    static const QByteArray& pmtSection();

  private:
    std::uint64_t presentationTime(std::uint32_t timestamp);
    void section(QByteArray& out, std::uint16_t pid, const QByteArray& section);
    qsizetype packet(QByteArray& out, const QByteArray& pes, qsizetype offset, std::optional<std::uint64_t> pcr,
                     bool randomAccess, bool start);
    int nextContinuity(std::uint16_t pid);

    std::array<std::uint8_t, 3> _continuity{};  // PAT, PMT, video
    // The 32-bit RTP time stamp, unwrapped so the 33-bit PTS and PCR run on across its wrap.
    std::optional<std::uint32_t> _lastTimestamp;
    std::int64_t _unwrapped = 0;
};

}  // namespace kestrix
