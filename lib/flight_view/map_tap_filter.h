#pragma once

#include <QPointF>
#include <vector>

#include "core/clock.h"

namespace kestrix {

// Swallows the one map tap that a marker's own tap or drag, or a press on a menu over the map,
// would also produce: each armed position takes at most one map tap within 8 px (inclusive)
// for 1 s.
class MapTapFilter {
  public:
    static constexpr double kRadiusPx = 8.0;
    static constexpr Clock::Duration kLifetime = std::chrono::seconds(1);

    explicit MapTapFilter(Clock& clock) : _clock(clock) {}

    // Global screen position.
    void arm(const QPointF& position);
    // True (and the entry used up) when an armed entry covers the tap's global position.
    bool shouldIgnore(const QPointF& position);
    std::size_t armedCount() const { return _entries.size(); }

  private:
    struct Entry {
        QPointF position;
        Clock::TimePoint expiresAt;
    };
    void prune();

    Clock& _clock;
    std::vector<Entry> _entries;
};

}  // namespace kestrix
