#pragma once

#include "mission/geo_coordinate.h"

#include <QColor>
#include <vector>

namespace kestrix {

// A line through coordinates drawn at a constant width on screen.
struct MapPolyline {
    std::vector<GeoCoordinate> points;
    QColor color = Qt::black;
    double width = 1.0;
    // Alternating dash and gap lengths in pixels; empty draws a solid line. The pattern is
    // stretched so that the whole line holds a whole number of patterns.
    std::vector<double> dashPattern;
    Qt::PenCapStyle cap = Qt::RoundCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;

    bool operator==(const MapPolyline&) const = default;
};

}  // namespace kestrix
