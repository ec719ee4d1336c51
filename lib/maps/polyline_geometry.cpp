/*
 * Prepares polylines for stroking with free functions that keep no state between calls. buildRuns
 * scales unit points into the map frame, walks the segments once and collects the parts near the
 * clip rectangle into runs owned by the caller. simplify thins a point list in place, while
 * unitLength and dashStretch give the figures for fitting a dash pattern to a whole line.
 */
#include "maps/polyline_geometry.h"

#include <algorithm>
#include <cmath>

namespace kestrix::polyline_geometry {

namespace {

// Liang–Barsky: the part of segment a→b inside `rect` as parameters t0 ≤ t1, or false.
bool clipSegment(const QPointF& a, const QPointF& b, const QRectF& rect, double& t0, double& t1) {
    t0 = 0.0;
    t1 = 1.0;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    // Each index stands for one edge: left, right, top, bottom. A negative p heads inwards across
    // it and raises t0, a positive p heads outwards and lowers t1. From (-10, 5) to (10, 5) in a
    // rectangle 5 wide and 10 high at the origin, the left edge gives t0 = -10 / -20 = 0.5 and the
    // right edge t1 = 15 / 20 = 0.75.
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {a.x() - rect.left(), rect.right() - a.x(), a.y() - rect.top(), rect.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this edge, so there is no crossing to divide for and only the side it lies
        // on matters.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) {
                return false;
            }
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) {
            return false;
        }
    }
    return true;
}

double distance(const QPointF& a, const QPointF& b) { return std::hypot(b.x() - a.x(), b.y() - a.y()); }

}  // namespace

size_t buildRuns(std::span<const QPointF> unitPoints, double worldSize, QPointF origin,
                 const Options& options, std::vector<StrokeRun>& runs) {
    size_t used = 0;
    if (unitPoints.size() < 2) {
        return used;
    }
    const QRectF& clip = options.clip;
    // Ends are cut back to a rectangle well beyond the clip, so that joins and caps at the
    // cut lie out of sight.
    const double grow = std::max(clip.width(), clip.height()) + 64.0;
    const QRectF bound = clip.adjusted(-grow, -grow, grow, grow);
    const double tolerance2 = options.tolerance * options.tolerance;

    // Points into `runs`. Only startRun grows that vector, and it sets this pointer anew right
    // after, so a reallocation cannot leave it dangling.
    StrokeRun* run = nullptr;
    QPointF last;
    QPointF pending;
    bool hasPending = false;
    double along = 0.0;  // distance from the start of the line to point i

    auto startRun = [&](const QPointF& first, double startDistance) {
        if (used == runs.size()) {
            runs.emplace_back();
        }
        run = &runs[used++];
        run->points.clear();
        run->points.push_back(first);
        run->startDistance = startDistance;
        last = first;
        hasPending = false;
    };
    // A point held back by the tolerance is still the true end of the piece, so it is written
    // before the run closes.
    auto finishRun = [&]() {
        if (run != nullptr && hasPending) {
            run->points.push_back(pending);
        }
        run = nullptr;
        hasPending = false;
    };

    QPointF a = unitPoints[0] * worldSize + origin;
    const size_t lastIndex = unitPoints.size() - 1;
    for (size_t i = 0; i < lastIndex; ++i) {
        const QPointF b = unitPoints[i + 1] * worldSize + origin;
        const double minX = std::min(a.x(), b.x()), maxX = std::max(a.x(), b.x());
        const double minY = std::min(a.y(), b.y()), maxY = std::max(a.y(), b.y());
        // Compares bounding boxes only: a diagonal that passes a corner of the clip may count as
        // visible and is then stroked out of sight.
        const bool visible =
            maxX >= clip.left() && minX <= clip.right() && maxY >= clip.top() && minY <= clip.bottom();
        const double length = options.measure ? distance(a, b) : 0.0;
        if (!visible) {
            finishRun();
        } else {
            const bool aInside = bound.contains(a);
            const bool bInside = bound.contains(b);
            QPointF from = a;
            QPointF to = b;
            bool cutEnd = false;
            if (!aInside || !bInside) {
                double t0 = 0.0, t1 = 1.0;
                if (!clipSegment(a, b, bound, t0, t1)) {
                    finishRun();
                    along += length;
                    a = b;
                    continue;
                }
                from = a + (b - a) * t0;
                to = a + (b - a) * t1;
                if (!aInside) {
                    // Entering from far away: a fresh piece starting at the cut.
                    finishRun();
                }
                cutEnd = !bInside;
            }
            if (run == nullptr) {
                // A cut start lies past point i, so the stretch from a to the cut is added; the
                // dashes then keep the phase of the whole line.
                startRun(from, along + (options.measure ? distance(a, from) : 0.0));
            }
            const QPointF d = to - last;
            // With a tolerance of 0 this holds for every finite point, so repeated points are kept
            // too.
            if (cutEnd || i + 1 == lastIndex || d.x() * d.x() + d.y() * d.y() >= tolerance2) {
                run->points.push_back(to);
                last = to;
                hasPending = false;
            } else {
                pending = to;
                hasPending = true;
            }
            if (cutEnd) {
                finishRun();
            }
        }
        along += length;
        a = b;
    }
    finishRun();
    return used;
}

void simplify(std::vector<QPointF>& points, double tolerance) {
    const size_t n = points.size();
    if (n < 3) {
        return;
    }
    const double tolerance2 = tolerance * tolerance;
    std::vector<char> keep(n, 0);
    keep.front() = keep.back() = 1;
    // Index ranges whose two ends are already kept. An explicit stack replaces recursion, so a
    // long line cannot exhaust the call stack.
    std::vector<std::pair<size_t, size_t>> stack{{0, n - 1}};
    while (!stack.empty()) {
        const auto [first, last] = stack.back();
        stack.pop_back();
        if (last <= first + 1) {
            continue;
        }
        const QPointF a = points[first];
        const QPointF ab = points[last] - a;
        const double length2 = ab.x() * ab.x() + ab.y() * ab.y();
        double farthest = -1.0;
        size_t index = first;
        for (size_t i = first + 1; i < last; ++i) {
            const QPointF ap = points[i] - a;
            double d2;
            if (length2 == 0.0) {
                d2 = ap.x() * ap.x() + ap.y() * ap.y();
            } else {
                // Distance to the segment, so that a line doubling back is not flattened.
                const double t = std::clamp((ap.x() * ab.x() + ap.y() * ab.y()) / length2, 0.0, 1.0);
                const QPointF off = ap - ab * t;
                d2 = off.x() * off.x() + off.y() * off.y();
            }
            if (d2 > farthest) {
                farthest = d2;
                index = i;
            }
        }
        // For (0, 0), (5, 1), (10, 0) and a tolerance of 0.5, the middle point has 1 > 0.25 and
        // stays; a point exactly at the tolerance is dropped.
        if (farthest > tolerance2) {
            keep[index] = 1;
            stack.emplace_back(first, index);
            stack.emplace_back(index, last);
        }
    }
    size_t out = 0;
    for (size_t i = 0; i < n; ++i) {
        if (keep[i]) {
            // `out` never passes i, so no point is overwritten before it has been read.
            points[out++] = points[i];
        }
    }
    points.resize(out);
}

double unitLength(std::span<const QPointF> unitPoints) {
    double total = 0.0;
    for (size_t i = 1; i < unitPoints.size(); ++i) {
        total += distance(unitPoints[i - 1], unitPoints[i]);
    }
    return total;
}

// Rounds the count of patterns down and spreads the remainder: length 100 with pattern 30 holds 3,
// so the factor is 100 / 90, about 1.11. A line no longer than one pattern keeps it unstretched,
// which also rules out a floor of 0 as divisor.
double dashStretch(double length, double patternLength) {
    if (patternLength <= 0.0 || length <= patternLength) {
        return 1.0;
    }
    return length / (std::floor(length / patternLength) * patternLength);
}

}  // namespace kestrix::polyline_geometry
