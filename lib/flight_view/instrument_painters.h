#pragma once

#include <QSizeF>
#include <QString>
#include <algorithm>
#include <cmath>
#include <optional>

class QPainter;

namespace kestrix {

// The painters of the six instruments. Each draws into the rectangle (0, 0, size) of the
// painter, y growing downward, and draws nothing into an empty rectangle. Values are finite or
// missing; callers turn NaN and infinities into missing values first.

// One tick of a tape at height y; a major tick (a multiple of 10 units) carries its label.
struct TapeTick {
    double y = 0;
    bool major = false;
    long long label = 0;
};

namespace tape_detail {
// Beyond any speed or altitude a vehicle reports; keeps the tick arithmetic exact and finite.
inline constexpr double kValueLimit = 1.0e6;
// More ticks than this in one span would be a solid block anyway.
inline constexpr double kMaxTicks = 1000;
}  // namespace tape_detail

// Calls onTick for each tick of a tape of height h around value v showing span s with a tick
// every minor step d (higher values lie higher). Nothing for an empty tape.
template <typename OnTick>
void forEachTapeTick(double h, double v, double s, double d, OnTick&& onTick) {
    if (!(h > 0) || !(s > 0) || !(d > 0) || !std::isfinite(v) || !(s / d <= tape_detail::kMaxTicks)) return;
    v = std::clamp(v, -tape_detail::kValueLimit, tape_detail::kValueLimit);
    const double first = std::ceil((v - s / 2) / d);
    const double last = std::floor((v + s / 2) / d);
    const double count = std::min(last - first, std::ceil(s / d) + 1);
    for (double k = 0; k <= count; ++k) {
        const double t = (first + k) * d;
        const double y = h / 2 - (h / s) * (t - v);
        if (y < 0 || y > h) continue;
        const double tenths = t / 10;
        const bool major = std::abs(tenths - std::round(tenths)) < 0.000001;
        onTick(TapeTick{y, major, major ? std::llround(t) : 0});
    }
}

void paintInstrumentTape(QPainter& painter, QSizeF size, std::optional<double> value, double span,
                         double minorStep);
void paintAttitude(QPainter& painter, QSizeF size, std::optional<double> roll, std::optional<double> pitch);
void paintHeadingArc(QPainter& painter, QSizeF size, std::optional<double> heading);
void paintBank(QPainter& painter, QSizeF size, std::optional<double> roll);
void paintSlip(QPainter& painter, QSizeF size);
void paintClimbScale(QPainter& painter, QSizeF size, std::optional<double> climb);

}  // namespace kestrix
