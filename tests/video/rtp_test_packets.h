/*
 * Builds RTP packets and H.264 payloads byte by byte, so tests can control every header field. The
 * payload builders return the content of one packet or, for fragments, of several, and rtpPacket
 * puts the header in front. All functions are free of shared state, so the caller keeps count of
 * sequence numbers and time stamps.
 */
#pragma once

#include <QByteArray>
#include <cstdint>
#include <initializer_list>
#include <vector>

// Builders of RTP packets and H.264 payloads for the video tests.

namespace kestrix::testing {

inline QByteArray hexBytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) out.append(static_cast<char>(v));
    return out;
}

// Network order, high byte first. Bits above the lower 16 are lost in the casts, so a larger value
// is cut without notice.
inline void appendU16(QByteArray& out, std::uint32_t v) {
    out.append(static_cast<char>(v >> 8));
    out.append(static_cast<char>(v));
}

inline void appendU32(QByteArray& out, std::uint32_t v) {
    appendU16(out, v >> 16);
    appendU16(out, v & 0xFFFF);
}

inline QByteArray rtpPacket(std::uint16_t sequence, std::uint32_t timestamp, const QByteArray& payload,
                            bool marker = false, std::uint32_t ssrc = 0x1234ABCD, int version = 2) {
    QByteArray out;
    // The header is the fixed 12 bytes, without padding, extension or contributing sources.
    // Version 2 gives 0x80 here. The next byte is the dynamic payload type 96, or 0xE0 with the
    // marker set. Another version makes a packet that receivers must refuse.
    out.append(static_cast<char>(version << 6));
    out.append(static_cast<char>((marker ? 0x80 : 0x00) | 96));
    appendU16(out, sequence);
    appendU32(out, timestamp);
    appendU32(out, ssrc);
    out.append(payload);
    return out;
}

// A NAL unit of `type` (NRI 3) with `size` bytes after its header.
inline QByteArray nal(int type, int size, char fill = 0x5A) {
    QByteArray out(1, static_cast<char>(0x60 | type));
    out.append(size, fill);
    return out;
}

// The explicit length is needed because the start code begins with zero bytes, which would end a C
// string at once.
inline QByteArray startCoded(const QByteArray& unit) { return QByteArray::fromRawData("\0\0\0\1", 4) + unit; }

inline QByteArray stapA(const std::vector<QByteArray>& units) {
    // 0x78 is NRI 3 with type 24, the aggregation packet. Each unit follows behind its 16-bit
    // size, so it must be shorter than 65 536 bytes.
    QByteArray out(1, static_cast<char>(0x78));
    for (const QByteArray& unit : units) {
        appendU16(out, static_cast<std::uint32_t>(unit.size()));
        out.append(unit);
    }
    return out;
}

// FU-A fragments of `unit`, each carrying at most `chunk` bytes of it.
inline std::vector<QByteArray> fuA(const QByteArray& unit, int chunk) {
    std::vector<QByteArray> out;
    const char indicator = static_cast<char>((unit[0] & 0xE0) | 28);
    const int type = unit[0] & 0x1F;
    // Starts at 1 because the unit's header byte is not sent as data: its top bits go into the
    // indicator and its type into the second byte. A unit of 11 bytes with header 0x65 and chunk 4
    // gives pieces of 4, 4 and 2 bytes, with second bytes 0x85, 0x05 and 0x45. A unit with only a
    // header gives no fragments.
    for (qsizetype offset = 1; offset < unit.size(); offset += chunk) {
        const bool start = offset == 1;
        const bool end = offset + chunk >= unit.size();
        QByteArray fragment;
        fragment.append(indicator);
        fragment.append(static_cast<char>((start ? 0x80 : 0) | (end ? 0x40 : 0) | type));
        fragment.append(unit.mid(offset, chunk));
        out.push_back(fragment);
    }
    return out;
}

}  // namespace kestrix::testing
