#pragma once

#include "maps/map_layer.h"
#include "maps/map_polyline.h"
#include "maps/polyline_geometry.h"
#include "maps/round_line_stroker.h"

#include <QPointF>
#include <limits>
#include <vector>

namespace kestrix {

// Lines drawn in order, the last on top. Each line is projected once when it is set, and
// simplified to half a device pixel once per quarter zoom step; a frame only shifts and scales
// those points, leaves out what lies outside the view and strokes the rest.
class PolylineLayer : public MapLayer {
    Q_OBJECT

public:
    explicit PolylineLayer(QObject* parent = nullptr);

    // The points a line shares at its start with the line it replaces keep their projection (a
    // track that grew, or whose last point follows its aircraft).
    void setPolylines(std::vector<MapPolyline> polylines);
    const std::vector<MapPolyline>& polylines() const { return m_lines; }
    void clear();

    void paint(QPainter& painter, const MapViewport& viewport) override;

private:
    static constexpr int kStepsPerZoom = 4;

    struct Projection {
        std::vector<QPointF> unit;
        double unitLength = 0.0;
        // `unit` simplified for views up to zoom simplifiedStep / kStepsPerZoom.
        std::vector<QPointF> simplified;
        int simplifiedStep = std::numeric_limits<int>::min();
        qreal simplifiedDpr = 0.0;
    };

    const std::vector<QPointF>& simplifiedFor(Projection& projection, double zoom, qreal dpr);

    std::vector<MapPolyline> m_lines;
    std::vector<Projection> m_projections;
    void strokeRuns(QPainter& painter, const MapPolyline& line, size_t count, double unitLength,
                    const MapViewport& viewport);

    std::vector<polyline_geometry::StrokeRun> m_runs;  // reused from frame to frame
    std::vector<QPointF> m_device;
    RoundLineStroker m_stroker;
};

}  // namespace kestrix
