/*
 * Turns recent pointer samples into a release velocity, and a velocity into a glide whose offset
 * and end depend only on the time since release.
 */
#include "maps/kinetic_fling.h"

#include <cmath>

namespace kestrix {

namespace {

constexpr qint64 kWindowMs = 100;
// A pointer that rested this long before letting go was not flung.
constexpr qint64 kRestMs = 60;

}  // namespace

void VelocityTracker::add(const QPointF& position, qint64 timeMs) {
    m_samples.push_back({position, timeMs});
    // Two samples are kept however old they are, since a velocity needs both.
    while (m_samples.size() > 2 && timeMs - m_samples.front().timeMs > kWindowMs) {
        m_samples.pop_front();
    }
}

QPointF VelocityTracker::velocity(qint64 nowMs) const {
    if (m_samples.size() < 2 || nowMs - m_samples.back().timeMs > kRestMs) {
        return {};
    }
    const Sample& first = m_samples.front();
    const Sample& last = m_samples.back();
    const qint64 span = last.timeMs - first.timeMs;
    if (span <= 0) {
        return {};
    }
    // 30 pixels in 60 ms give 500 pixels per second.
    return (last.position - first.position) * (1000.0 / static_cast<double>(span));
}

KineticFling::KineticFling(const QPointF& velocity) : m_velocity(velocity) {
    m_speed = std::hypot(velocity.x(), velocity.y());
    if (m_speed > kMaxSpeed) {
        // Scales both components alike, which keeps the direction.
        m_velocity *= kMaxSpeed / m_speed;
        m_speed = kMaxSpeed;
    }
}

bool KineticFling::isWorthStarting() const { return m_speed >= kMinStartSpeed; }

QPointF KineticFling::offsetAt(double seconds) const {
    // The integral of the decaying speed: 1000 pixels per second approach 325 pixels.
    return m_velocity * (kTimeConstant * (1.0 - std::exp(-seconds / kTimeConstant)));
}

bool KineticFling::isFinishedAt(double seconds) const {
    // From 1000 pixels per second this takes about 1.5 seconds.
    return m_speed * std::exp(-seconds / kTimeConstant) < kStopSpeed;
}

}  // namespace kestrix
