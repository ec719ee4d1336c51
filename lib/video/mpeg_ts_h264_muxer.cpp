/*
 * Wraps each H.264 frame in one PES packet and cuts that into 188-byte transport stream packets.
 * The RTP time stamp is first unwrapped into a 33-bit PTS, from which the PCR is derived; a key
 * frame is preceded by the PAT and PMT, so a player can start there. The first video packet
 * carries the PCR, and the last is stuffed to full size. Continuity counters and the unwrapped
 * time persist between calls, so frames must be passed in sending order to a muxer kept for the
 * whole connection.
 */
#include "video/mpeg_ts_h264_muxer.h"

namespace kestrix {

namespace {

// PTS and PCR base are 33-bit counters, so time arithmetic is done modulo 2^33.
constexpr std::uint64_t kPtsModulus = std::uint64_t{1} << 33;
constexpr std::uint64_t kPcrLead = 9000;  // 100 ms at 90 kHz
constexpr int kPayloadRoom = 184;

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    out.reserve(static_cast<qsizetype>(values.size()));
    for (int v : values) out.append(static_cast<char>(v));
    return out;
}

QByteArray withCrc(QByteArray section) {
    const std::uint32_t crc = crc32Mpeg2(section);
    // The CRC is appended most significant byte first, as the section syntax requires.
    for (int shift = 24; shift >= 0; shift -= 8) section.append(static_cast<char>(crc >> shift));
    return section;
}

// Access unit delimiter: NAL type 9, any primary picture type, stop bit.
const QByteArray& accessUnitDelimiter() {
    static const QByteArray aud = bytes({0x00, 0x00, 0x00, 0x01, 0x09, 0xF0});
    return aud;
}

}  // namespace

std::uint32_t crc32Mpeg2(const char* data, qsizetype size) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            // Each entry is the CRC effect of one leading byte, so the main loop handles eight
            // bits per lookup.
            std::uint32_t c = i << 24;
            for (int bit = 0; bit < 8; ++bit) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i) {
        crc = (crc << 8) ^ table[((crc >> 24) ^ static_cast<std::uint8_t>(data[i])) & 0xFF];
    }
    return crc;
}

const QByteArray& MpegTsH264Muxer::patSection() {
    // Table 0, transport stream 1, version 0, current; program 1 on PID 0x1000.
    static const QByteArray pat = withCrc(bytes({0x00, 0xB0, 0x0D, 0x00, 0x01, 0xC1, 0x00, 0x00, 0x00, 0x01, 0xF0, 0x00}));
    return pat;
}

const QByteArray& MpegTsH264Muxer::pmtSection() {
    // Table 2, program 1, PCR on PID 0x100, one H.264 stream (type 0x1B) on PID 0x100.
    static const QByteArray pmt = withCrc(
        bytes({0x02, 0xB0, 0x12, 0x00, 0x01, 0xC1, 0x00, 0x00, 0xE1, 0x00, 0xF0, 0x00, 0x1B, 0xE1, 0x00, 0xF0, 0x00}));
    return pmt;
}

std::uint64_t MpegTsH264Muxer::presentationTime(std::uint32_t timestamp) {
    if (_lastTimestamp) {
        // The unsigned difference read as signed gives the shortest step across the wrap: from
        // 4294967000 to 704 is +1000, not a jump back. A slightly older time stamp gives a small
        // negative step.
        _unwrapped += static_cast<std::int32_t>(timestamp - *_lastTimestamp);
    } else {
        _unwrapped = timestamp;
    }
    _lastTimestamp = timestamp;
    const auto modulus = static_cast<std::int64_t>(kPtsModulus);
    // The remainder of a negative number is negative in C++, so the modulus is added and taken
    // again: -3000 becomes 8589931592.
    return static_cast<std::uint64_t>(((_unwrapped % modulus) + modulus) % modulus);
}

QByteArray MpegTsH264Muxer::accessUnit(const std::vector<QByteArray>& units, std::uint32_t timestamp, bool keyFrame) {
    const std::uint64_t pts = presentationTime(timestamp);
    // Adding the modulus first avoids unsigned underflow: a PTS of 0 gives a PCR of 2^33 - 9000.
    const std::uint64_t pcr = (pts + kPtsModulus - kPcrLead) % kPtsModulus;

    qsizetype esSize = accessUnitDelimiter().size();
    for (const QByteArray& unit : units) esSize += unit.size();
    QByteArray pes;
    pes.reserve(14 + esSize);
    // Start code, video stream id 0xE0, then a PES length of 0, which leaves the length open as
    // allowed for video in a transport stream. The flags announce a PTS without DTS, in 5 header
    // bytes.
    pes.append(bytes({0x00, 0x00, 0x01, 0xE0, 0x00, 0x00, 0x80, 0x80, 0x05}));
    // The PTS is split into 3, 15 and 15 bits, each group followed by a marker bit of 1. For 90000
    // (one second) the five bytes are 21 00 05 BF 21.
    pes.append(static_cast<char>(0x21 | ((pts >> 29) & 0x0E)));
    pes.append(static_cast<char>((pts >> 22) & 0xFF));
    pes.append(static_cast<char>(((pts >> 14) & 0xFE) | 1));
    pes.append(static_cast<char>((pts >> 7) & 0xFF));
    pes.append(static_cast<char>(((pts << 1) & 0xFE) | 1));
    pes.append(accessUnitDelimiter());
    for (const QByteArray& unit : units) pes.append(unit);

    QByteArray out;
    // The first packet holds only 176 payload bytes because of its PCR, so a 180-byte PES already
    // needs two packets; hence the + 2.
    out.reserve((keyFrame ? 2 : 0) * kPacketSize + (pes.size() / kPayloadRoom + 2) * kPacketSize);
    if (keyFrame) {
        section(out, kPatPid, patSection());
        section(out, kPmtPid, pmtSection());
    }
    qsizetype offset = packet(out, pes, 0, pcr, keyFrame, true);
    while (offset < pes.size()) {
        offset += packet(out, pes, offset, std::nullopt, false, false);
    }
    return out;
}

// Writes a table as exactly one packet, so the section may be at most 183 bytes: 188 less the
// 4-byte header and the pointer field. The rest is filled with 0xFF.
void MpegTsH264Muxer::section(QByteArray& out, std::uint16_t pid, const QByteArray& section) {
    const qsizetype start = out.size();
    out.append(char(0x47));
    out.append(static_cast<char>(0x40 | (pid >> 8)));
    out.append(static_cast<char>(pid & 0xFF));
    out.append(static_cast<char>(0x10 | nextContinuity(pid)));
    out.append(char(0x00));  // pointer field
    out.append(section);
    out.append(kPacketSize - (out.size() - start), char(0xFF));
}

// Appends one 188-byte packet and returns how many PES bytes it took, by which the caller advances
// its offset.
qsizetype MpegTsH264Muxer::packet(QByteArray& out, const QByteArray& pes, qsizetype offset,
                                  std::optional<std::uint64_t> pcr, bool randomAccess, bool start) {
    char adaptation[kPacketSize];
    int adaptationContent = 0;
    if (pcr || randomAccess) {
        adaptation[adaptationContent++] = static_cast<char>((randomAccess ? 0x40 : 0x00) | (pcr ? 0x10 : 0x00));
        if (pcr) {
            const std::uint64_t base = *pcr;
            // The 33-bit PCR base is followed by six reserved bits set to 1 and a 9-bit extension,
            // left at 0.
            adaptation[adaptationContent++] = static_cast<char>((base >> 25) & 0xFF);
            adaptation[adaptationContent++] = static_cast<char>((base >> 17) & 0xFF);
            adaptation[adaptationContent++] = static_cast<char>((base >> 9) & 0xFF);
            adaptation[adaptationContent++] = static_cast<char>((base >> 1) & 0xFF);
            adaptation[adaptationContent++] = static_cast<char>(((base & 1) << 7) | 0x7E);
            adaptation[adaptationContent++] = 0x00;
        }
    }
    // Size of the whole field, its length byte included; 0 when absent.
    int adaptationSize = adaptationContent == 0 ? 0 : adaptationContent + 1;
    const qsizetype remaining = pes.size() - offset;
    qsizetype carried = kPayloadRoom - adaptationSize;
    if (remaining < carried) {
        // A short payload is padded through the adaptation field, not after the data. With 100
        // bytes left and no PCR, stuffing is 84: a length byte of 83, a flags byte and 82 bytes of
        // 0xFF, so 4 + 84 + 100 = 188. If just one byte is missing, the field is only a length
        // byte of 0.
        const int stuffing = static_cast<int>(carried - remaining);
        if (adaptationSize > 0) {
            std::fill_n(adaptation + adaptationContent, stuffing, char(0xFF));
            adaptationContent += stuffing;
        } else if (stuffing >= 2) {
            adaptation[adaptationContent++] = 0x00;
            std::fill_n(adaptation + adaptationContent, stuffing - 2, char(0xFF));
            adaptationContent += stuffing - 2;
        }
        adaptationSize += stuffing;
        carried = remaining;
    }

    out.append(char(0x47));
    out.append(static_cast<char>((start ? 0x40 : 0x00) | (kVideoPid >> 8)));
    out.append(static_cast<char>(kVideoPid & 0xFF));
    out.append(static_cast<char>((adaptationSize > 0 ? 0x30 : 0x10) | nextContinuity(kVideoPid)));
    if (adaptationSize > 0) {
        out.append(static_cast<char>(adaptationSize - 1));
        out.append(adaptation, adaptationContent);
    }
    out.append(pes.constData() + offset, carried);
    return carried;
}

int MpegTsH264Muxer::nextContinuity(std::uint16_t pid) {
    // Each PID counts its own packets modulo 16; a gap in the sequence would look like packet loss
    // to the demuxer.
    std::uint8_t& counter = _continuity[pid == kPatPid ? 0 : pid == kPmtPid ? 1 : 2];
    const int current = counter;
    counter = (counter + 1) & 0x0F;
    return current;
}

}  // namespace kestrix
