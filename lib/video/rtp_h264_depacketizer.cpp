/*
 * Takes RTP packets one at a time and returns the H.264 units they complete, with start codes.
 * push locks on to the first source it sees, finds the payload bounds, then splits or joins units
 * by payload type. Fragments gather in _fragment across calls, so packets must arrive in sequence
 * order. A push that rejects the header or the source leaves marker and timestamp as an earlier
 * packet set them.
 */
#include "video/rtp_h264_depacketizer.h"

#include <utility>

#include "video/rtp_bytes.h"

namespace kestrix {

namespace {

constexpr int kStapA = 24;
constexpr int kFuA = 28;

}  // namespace

// For the bytes 00 00 00 01 65 the result is 0x65 & 0x1F = 5.
int nalType(const QByteArray& startCodedUnit) {
    return startCodedUnit.size() < 5 ? 0 : byteAt(startCodedUnit, 4) & 0x1F;
}

std::vector<QByteArray> RtpH264Depacketizer::push(const QByteArray& packet) {
    droppedUnit = false;
    if (packet.size() < kRtpHeaderSize || rtpVersion(packet) != 2) {
        return {};
    }
    const std::uint32_t ssrc = rtpSsrc(packet);
    if (!_ssrc) {
        _ssrc = ssrc;
    }
    foreignSsrc = ssrc != *_ssrc;
    if (foreignSsrc) {
        return {};
    }
    const std::uint16_t sequence = rtpSequence(packet);
    marker = (byteAt(packet, 1) & 0x80) != 0;
    timestamp = rtpTimestamp(packet);

    const std::uint8_t first = byteAt(packet, 0);
    // The low four bits count the 4-byte CSRC entries. A first byte of 0x92 has two, so the header
    // is 12 + 8 = 20 bytes; its extension bit is set too, and an extension of three words brings
    // it to 20 + 4 + 12 = 36.
    qsizetype header = kRtpHeaderSize + 4 * (first & 0x0F);
    if (first & 0x10) {
        if (packet.size() < header + 4) {
            return {};
        }
        header += 4 + 4 * qsizetype{readU16(packet, header + 2)};
    }
    qsizetype end = packet.size();
    if (first & 0x20) {
        // The last byte counts the padding, itself included. A count that is too large puts end at
        // or before header, and the packet then yields nothing.
        end -= byteAt(packet, packet.size() - 1);
    }

    // The cast lets 0 follow 65535. After a gap a partial unit cannot be completed, so it is
    // dropped.
    if (_lastSequence && sequence != static_cast<std::uint16_t>(*_lastSequence + 1)) {
        dropFragment();
    }
    _lastSequence = sequence;
    if (header >= end) {
        return {};
    }

    const char* payload = packet.constData() + header;
    const qsizetype length = end - header;
    const std::uint8_t indicator = static_cast<std::uint8_t>(payload[0]);
    const int type = indicator & 0x1F;
    if (type >= 1 && type <= 23) {
        return {unit(payload, length)};
    }
    if (type == kStapA) {
        std::vector<QByteArray> units;
        // Skips the STAP-A byte; each unit then follows its two-byte size. A size of 16 at offset
        // 1 means data at 3 to 18 and the next size at 19. A zero or overlong size ends the loop,
        // but the units before it are kept.
        qsizetype offset = 1;
        while (offset + 2 <= length) {
            const qsizetype size = static_cast<std::uint8_t>(payload[offset]) << 8 | static_cast<std::uint8_t>(payload[offset + 1]);
            if (size == 0 || offset + 2 + size > length) {
                break;
            }
            units.push_back(unit(payload + offset + 2, size));
            offset += 2 + size;
        }
        return units;
    }
    if (type == kFuA) {
        if (length < 3) {
            return {};
        }
        const std::uint8_t fuHeader = static_cast<std::uint8_t>(payload[1]);
        if (fuHeader & 0x80) {
            _fragment.clear();
            _fragment.append(kAnnexBStartCode);
            // Rebuilds the unit's own header from both bytes: indicator 0x7C and FU header 0x85
            // give 0x60 | 0x05 = 0x65.
            _fragment.append(static_cast<char>((indicator & 0xE0) | (fuHeader & 0x1F)));
            _inFragment = true;
        }
        // The start of this unit was lost or dropped, so its remaining fragments are ignored.
        if (!_inFragment) {
            return {};
        }
        if (_fragment.size() + (length - 2) > kMaxUnitBytes) {
            // A fragment run with no end (or an absurd unit): drop it rather than grow.
            dropFragment();
            droppedUnit = true;
            return {};
        }
        _fragment.append(payload + 2, length - 2);
        if (fuHeader & 0x40) {
            _inFragment = false;
            QByteArray whole = std::exchange(_fragment, QByteArray());
            remember(whole);
            return {whole};
        }
        return {};
    }
    return {};
}

QByteArray RtpH264Depacketizer::unit(const char* data, qsizetype size) {
    QByteArray out;
    out.reserve(4 + size);
    out.append(kAnnexBStartCode);
    out.append(data, size);
    remember(out);
    return out;
}

void RtpH264Depacketizer::remember(const QByteArray& unit) {
    const int type = nalType(unit);
    if (type == 7) {
        sps = unit;
    } else if (type == 8) {
        pps = unit;
    }
}

void RtpH264Depacketizer::dropFragment() {
    _fragment.clear();
    _inFragment = false;
}

// The next valid packet then sets the source, and its sequence number is not taken for a gap.
void RtpH264Depacketizer::unlock() {
    _ssrc.reset();
    _lastSequence.reset();
    dropFragment();
}

}  // namespace kestrix
