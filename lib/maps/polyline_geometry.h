#pragma once

#include <QPointF>
#include <QRectF>
#include <span>
#include <vector>

namespace kestrix::polyline_geometry {

// A piece of a line that crosses the view, in map-frame pixels, with its distance from the
// start of the whole line (for dashes that continue across pieces).
struct StrokeRun {
    std::vector<QPointF> points;
    double startDistance = 0.0;
};

struct Options {
    // Segments that miss this rectangle are left out; a line leaving and coming back splits.
    QRectF clip;
    // A point nearer than this to the last kept point is dropped (the last point of a piece
    // is always kept).
    double tolerance = 0.5;
    // Computes StrokeRun::startDistance, which dashed lines need.
    bool measure = false;
};

// Turns unit world points (Web Mercator, the world 1 wide) into the pieces to stroke for a
// view with the given world size and map-frame origin. Ends far outside the clip rectangle
// are cut back towards it so that painting never meets huge coordinates. Runs are reused
// from `runs` to spare allocations; the count used is returned.
size_t buildRuns(std::span<const QPointF> unitPoints, double worldSize, QPointF origin,
                 const Options& options, std::vector<StrokeRun>& runs);

// Douglas–Peucker in place: drops the points that lie within `tolerance` of the line through
// the points kept around them; the ends stay.
void simplify(std::vector<QPointF>& points, double tolerance);

// The length of a line in unit world distances.
double unitLength(std::span<const QPointF> unitPoints);

// The factor that stretches a dash pattern of `patternLength` so that a line of `length`
// holds a whole number of patterns (at least one).
double dashStretch(double length, double patternLength);

}  // namespace kestrix::polyline_geometry
