#pragma once

#include "maps/map_layer.h"
#include "maps/map_polyline.h"
#include "maps/polyline_geometry.h"

#include <QPointF>
#include <vector>

namespace kestrix {

// Lines drawn in order, the last on top. Each line is projected once when it is set; a
// frame only shifts and scales the projected points, leaves out what lies outside the view
// and drops points closer together than a device pixel.
class PolylineLayer : public MapLayer {
    Q_OBJECT

public:
    explicit PolylineLayer(QObject* parent = nullptr);

    // A line that only grew at its end (a track) keeps the projection of its old points.
    void setPolylines(std::vector<MapPolyline> polylines);
    const std::vector<MapPolyline>& polylines() const { return m_lines; }
    void clear();

    void paint(QPainter& painter, const MapViewport& viewport) override;

private:
    struct Projection {
        std::vector<QPointF> unit;
        double unitLength = 0.0;
    };

    std::vector<MapPolyline> m_lines;
    std::vector<Projection> m_projections;
    std::vector<polyline_geometry::StrokeRun> m_runs;  // reused from frame to frame
};

}  // namespace kestrix
