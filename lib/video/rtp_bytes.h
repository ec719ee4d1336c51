#pragma once

#include <QByteArray>
#include <cstdint>

// Big-endian field reads of the RTP fixed header; callers check the length first.

namespace kestrix {

inline constexpr qsizetype kRtpHeaderSize = 12;

inline std::uint8_t byteAt(const QByteArray& bytes, qsizetype i) { return static_cast<std::uint8_t>(bytes[i]); }

inline std::uint16_t readU16(const QByteArray& bytes, qsizetype i) {
    return static_cast<std::uint16_t>(byteAt(bytes, i) << 8 | byteAt(bytes, i + 1));
}

inline std::uint32_t readU32(const QByteArray& bytes, qsizetype i) {
    return std::uint32_t{byteAt(bytes, i)} << 24 | std::uint32_t{byteAt(bytes, i + 1)} << 16 |
           std::uint32_t{byteAt(bytes, i + 2)} << 8 | std::uint32_t{byteAt(bytes, i + 3)};
}

inline int rtpVersion(const QByteArray& packet) { return byteAt(packet, 0) >> 6; }
// A version 2 RTP packet, and not RTCP sharing its port (RTCP packet types 200 to 204 read as
// marker plus payload types 72 to 76).
inline bool isRtpPacket(const QByteArray& packet) {
    if (packet.size() < kRtpHeaderSize || rtpVersion(packet) != 2) return false;
    const int payloadType = byteAt(packet, 1) & 0x7F;
    return payloadType < 72 || payloadType > 76;
}

inline std::uint16_t rtpSequence(const QByteArray& packet) { return readU16(packet, 2); }
inline std::uint32_t rtpTimestamp(const QByteArray& packet) { return readU32(packet, 4); }
inline std::uint32_t rtpSsrc(const QByteArray& packet) { return readU32(packet, 8); }

}  // namespace kestrix
