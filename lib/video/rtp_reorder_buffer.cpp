/*
 * Turns packets that arrive out of order into an ordered stream. push() stores a packet and then
 * drains: the unbroken run from the expected number is released, and a gap is skipped once its
 * wait is over. All ordering is relative to _expected, which advances with each release.
 */
#include "video/rtp_reorder_buffer.h"

#include <algorithm>

#include "video/rtp_bytes.h"

namespace kestrix {

// The signed 16-bit difference hides the wrap: with 65534 expected, 1 gives 3 and 65533 gives -1.
// _expected must be set.
int RtpReorderBuffer::distance(std::uint16_t sequence) const {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(sequence - *_expected));
}

std::vector<RtpReorderBuffer::Held>::iterator RtpReorderBuffer::find(std::uint16_t sequence) {
    return std::find_if(_held.begin(), _held.end(), [sequence](const Held& h) { return h.sequence == sequence; });
}

std::vector<QByteArray> RtpReorderBuffer::push(const QByteArray& packet, Time arrival) {
    if (!isRtpPacket(packet)) {
        return {};
    }
    const std::uint16_t sequence = rtpSequence(packet);
    const std::uint32_t ssrc = rtpSsrc(packet);
    if (!_ssrc) {
        _ssrc = ssrc;
    }
    if (ssrc != *_ssrc) {
        return {packet};
    }
    if (!_expected) {
        _expected = sequence;
    } else {
        const int d = distance(sequence);
        // A jump this large counts as a new numbering: held packets go out first, gaps ignored,
        // then this packet becomes the expected one and follows at once.
        if (d >= 1000 || d <= -1000) {
            std::vector<QByteArray> out;
            releaseAll(out);
            _expected = sequence;
            _held.push_back(Held{sequence, packet, arrival});
            auto rest = drain(arrival);
            out.insert(out.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
            return out;
        }
        // A negative distance means the number was already released or skipped, so the packet is
        // too late to keep order.
        if (d < 0 || find(sequence) != _held.end()) {
            return {};
        }
    }
    _held.push_back(Held{sequence, packet, arrival});
    return drain(arrival);
}

std::optional<RtpReorderBuffer::Time> RtpReorderBuffer::deadline() const {
    if (_held.empty()) {
        return std::nullopt;
    }
    const auto oldest =
        std::min_element(_held.begin(), _held.end(), [](const Held& a, const Held& b) { return a.arrival < b.arrival; });
    return oldest->arrival + kHoldTime;
}

std::vector<QByteArray> RtpReorderBuffer::drain(Time now) {
    std::vector<QByteArray> out;
    if (!_expected) {
        return out;
    }
    for (;;) {
        releaseRun(out);
        if (_held.empty()) {
            return out;
        }
        if (_held.size() <= kMostHeld && now < *deadline()) {
            return out;
        }
        // Jumping to the nearest held number guarantees that the next pass releases at least one
        // packet, so the loop ends.
        _expected = earliestHeld();
    }
}

void RtpReorderBuffer::releaseRun(std::vector<QByteArray>& out) {
    for (auto it = find(*_expected); it != _held.end(); it = find(*_expected)) {
        out.push_back(std::move(it->packet));
        // Erasing invalidates the iterator, hence the fresh search for each number.
        _held.erase(it);
        _expected = static_cast<std::uint16_t>(*_expected + 1);
    }
}

std::uint16_t RtpReorderBuffer::earliestHeld() const {
    std::uint16_t best = _held.front().sequence;
    int bestDistance = distance(best);
    for (const Held& h : _held) {
        const int d = distance(h.sequence);
        if (d < bestDistance) {
            best = h.sequence;
            bestDistance = d;
        }
    }
    return best;
}

void RtpReorderBuffer::releaseAll(std::vector<QByteArray>& out) {
    while (!_held.empty()) {
        _expected = earliestHeld();
        releaseRun(out);
    }
}

void RtpReorderBuffer::reset() {
    _held.clear();
    _ssrc.reset();
    _expected.reset();
}

}  // namespace kestrix
