/*
 * Computes the camera shift that brings a point back to the edge of the dead zone, and times the
 * pause in following after a gesture.
 */
#include "flight_view/map_follow.h"

#include <algorithm>
#include <cmath>

namespace kestrix {

std::optional<QPointF> followShift(const QPointF& point, const QSizeF& viewSize) {
    const QPointF d = point - QPointF(viewSize.width() / 2.0, viewSize.height() / 2.0);
    const double r = 0.2 * std::min(viewSize.width(), viewSize.height());
    const double length = std::hypot(d.x(), d.y());
    if (!(length > r)) return std::nullopt;
    // In a 1000 x 600 view r is 120, so a point 200 px right of the centre gives a shift of (80,
    // 0).
    return d * ((length - r) / length);
}

FollowPause::FollowPause(Clock& clock, std::function<void()> onResume)
    : _clock(clock), _onResume(std::move(onResume)) {}

void FollowPause::gesture() {
    _paused = true;
    _timer = _clock.singleShot(kPause, [this] {
        _paused = false;
        // Called through a copy, so the callable outlives a change to this object during the call.
        auto resume = _onResume;
        if (resume) resume();
    });
}

void FollowPause::cancel() {
    _timer.cancel();
    _paused = false;
}

}  // namespace kestrix
