/*
 * Computes frame send times by shifting a pair of anchor times to follow early and late frames.
 */
#include "video/frame_pacer.h"

#include <algorithm>

namespace kestrix {

FramePacer::Time FramePacer::due(std::uint32_t timestamp, Time now) {
    std::int64_t d = 0;
    if (_anchorTimestamp) {
        // The signed 32-bit difference survives wrap-around: an anchor of 4294967286 and a time
        // stamp of 10 give 20 ticks.
        d = static_cast<std::int32_t>(timestamp - *_anchorTimestamp);
    }
    if (!_anchorTimestamp || d > kReanchorTicks || d < -kReanchorTicks) {
        _anchorTimestamp = timestamp;
        _anchorTime = now;
        _lastDue.reset();
        d = 0;
    }
    // A tick is 100/9 microseconds, so 3000 ticks become 33333.
    const Time due = _anchorTime + Time(d * 100 / 9) + _playoutDelay;
    Time result = due;
    if (due < now) {
        _anchorTime += now - due;
        result = now;
    } else if (due - now > _playoutDelay) {
        const Time step = std::min(due - now - _playoutDelay, kLargestStep);
        _anchorTime -= step;
        result = due - step;
    }
    // Moving the anchor earlier could otherwise place this frame before the previous one.
    if (_lastDue && result < *_lastDue) {
        result = *_lastDue;
    }
    _lastDue = result;
    return result;
}

void FramePacer::reset() {
    _anchorTimestamp.reset();
    _anchorTime = Time{0};
    _lastDue.reset();
}

}  // namespace kestrix
