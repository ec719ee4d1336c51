#pragma once

#include <QPointF>
#include <QSizeF>
#include <functional>
#include <optional>

#include "core/clock.h"

namespace kestrix {

// How far the camera must move so that a point on screen comes back within the dead zone: a
// circle of 0.2 x the view's shorter side around the view's centre. Nothing while it lies
// inside (or on) the circle.
std::optional<QPointF> followShift(const QPointF& point, const QSizeF& viewSize);

// The pause of following after an operator gesture: every gesture restarts the 5 s; when they
// run out, `onResume` is called (the map recentres on the vehicle).
class FollowPause {
  public:
    static constexpr Clock::Duration kPause = std::chrono::seconds(5);

    FollowPause(Clock& clock, std::function<void()> onResume);

    void gesture();
    // Ends a pause without resuming.
    void cancel();
    bool isPaused() const { return _paused; }

  private:
    Clock& _clock;
    std::function<void()> _onResume;
    TimerHandle _timer;
    bool _paused = false;
};

}  // namespace kestrix
