#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

// Reads back what the muxer wrote: TS packets, and the PES payloads of the video PID.

namespace kestrix::testing {

struct TsPacket {
    int pid;
    bool start;
    int continuity;
    bool hasAdaptation;
    QByteArray adaptation;  // without its length byte
    QByteArray payload;
};

inline std::vector<TsPacket> tsPackets(const QByteArray& bytes) {
    std::vector<TsPacket> out;
    for (qsizetype at = 0; at + 188 <= bytes.size(); at += 188) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.constData() + at);
        TsPacket packet{(p[1] & 0x1F) << 8 | p[2], (p[1] & 0x40) != 0, p[3] & 0x0F, (p[3] & 0x20) != 0, {}, {}};
        int offset = 4;
        if (packet.hasAdaptation) {
            packet.adaptation = QByteArray(reinterpret_cast<const char*>(p + 5), p[4]);
            offset += 1 + p[4];
        }
        packet.payload = QByteArray(reinterpret_cast<const char*>(p + offset), 188 - offset);
        out.push_back(packet);
    }
    return out;
}

// The elementary stream of each PES on PID 0x100 (the PES header removed).
inline std::vector<QByteArray> videoAccessUnits(const QByteArray& bytes) {
    std::vector<QByteArray> pes;
    for (const TsPacket& packet : tsPackets(bytes)) {
        if (packet.pid != 0x100) continue;
        if (packet.start) pes.emplace_back();
        if (!pes.empty()) pes.back().append(packet.payload);
    }
    for (QByteArray& p : pes) p = p.mid(9 + static_cast<std::uint8_t>(p[8]));
    return pes;
}

// NAL types in an Annex B stream with four-byte start codes.
inline std::vector<int> nalTypes(const QByteArray& es) {
    std::vector<int> out;
    for (qsizetype at = es.indexOf(QByteArray("\0\0\0\1", 4)); at >= 0 && at + 4 < es.size();
         at = es.indexOf(QByteArray("\0\0\0\1", 4), at + 4)) {
        out.push_back(es[at + 4] & 0x1F);
    }
    return out;
}

}  // namespace kestrix::testing
