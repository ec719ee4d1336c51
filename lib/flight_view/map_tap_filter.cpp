/*
 * Keeps a list of screen positions that each swallow one nearby tap. Arming and asking both prune
 * expired entries first, so no timer is needed.
 */
#include "flight_view/map_tap_filter.h"

#include <algorithm>
#include <cmath>

namespace kestrix {

void MapTapFilter::arm(const QPointF& position) {
    prune();
    _entries.push_back(Entry{position, _clock.now() + kLifetime});
}

bool MapTapFilter::shouldIgnore(const QPointF& position) {
    prune();
    auto it = std::find_if(_entries.begin(), _entries.end(), [&](const Entry& entry) {
        const QPointF d = entry.position - position;
        return std::hypot(d.x(), d.y()) <= kRadiusPx;
    });
    if (it == _entries.end()) return false;
    // Erases just the first match, so two entries at one spot swallow two taps.
    _entries.erase(it);
    return true;
}

void MapTapFilter::prune() {
    const Clock::TimePoint now = _clock.now();
    std::erase_if(_entries, [now](const Entry& entry) { return entry.expiresAt <= now; });
}

}  // namespace kestrix
