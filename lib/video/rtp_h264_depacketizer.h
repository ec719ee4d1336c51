#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <vector>

namespace kestrix {

// The four bytes that put each NAL unit into an Annex B stream.
inline const QByteArray kAnnexBStartCode = QByteArray::fromRawData("\x00\x00\x00\x01", 4);

// NAL unit type of a start-coded unit (the low five bits of the byte after the start code); 0
// for units too short to have one.
int nalType(const QByteArray& startCodedUnit);

// Turns in-order RTP packets of one source into start-coded H.264 NAL units (single units,
// STAP-A and FU-A of the non-interleaved mode; the other packet types are ignored). After each
// push the relay reads the packet's timestamp and marker, the last parameter sets and whether
// the packet came from another source.
class RtpH264Depacketizer {
  public:
    // The largest NAL unit assembled from fragments; a longer one is dropped whole.
    static constexpr qsizetype kMaxUnitBytes = 4 * 1024 * 1024;

    std::vector<QByteArray> push(const QByteArray& packet);
    // Forgets the source and the sequence and drops a partial fragment; keeps the parameter sets.
    void unlock();

    std::optional<QByteArray> sps;
    std::optional<QByteArray> pps;
    std::uint32_t timestamp = 0;
    bool marker = false;
    bool foreignSsrc = false;
    // Set by the push whose fragment made a unit too long to keep; the unit is gone.
    bool droppedUnit = false;

  private:
    QByteArray unit(const char* data, qsizetype size);
    // Parameter sets are kept whichever packet type carried them.
    void remember(const QByteArray& unit);
    void dropFragment();

    QByteArray _fragment;
    bool _inFragment = false;
    std::optional<std::uint16_t> _lastSequence;
    std::optional<std::uint32_t> _ssrc;
};

}  // namespace kestrix
