#pragma once

#include <QPointF>
#include <QtGlobal>
#include <deque>

namespace kestrix {

// The pointer's speed at release, from its moves in the last moments before.
class VelocityTracker {
public:
    void reset() { m_samples.clear(); }
    void add(const QPointF& position, qint64 timeMs);
    // Pixels per second; zero when the pointer rested before `nowMs`.
    QPointF velocity(qint64 nowMs) const;

private:
    struct Sample {
        QPointF position;
        qint64 timeMs;
    };
    std::deque<Sample> m_samples;
};

// The glide after a fast release: the speed decays exponentially, so the map slows smoothly
// and stops after a distance proportional to the release speed.
class KineticFling {
public:
    static constexpr double kTimeConstant = 0.325;   // seconds
    static constexpr double kMinStartSpeed = 100.0;  // pixels per second
    static constexpr double kStopSpeed = 10.0;
    static constexpr double kMaxSpeed = 8000.0;

    explicit KineticFling(const QPointF& velocity);

    bool isWorthStarting() const;
    // Distance travelled since the release.
    QPointF offsetAt(double seconds) const;
    bool isFinishedAt(double seconds) const;

private:
    QPointF m_velocity;
    double m_speed = 0.0;
};

}  // namespace kestrix
