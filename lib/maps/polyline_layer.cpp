#include "maps/polyline_layer.h"

#include "maps/web_mercator.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <numeric>

namespace kestrix {

PolylineLayer::PolylineLayer(QObject* parent) : MapLayer(parent) {}

void PolylineLayer::setPolylines(std::vector<MapPolyline> polylines) {
    std::vector<Projection> projections(polylines.size());
    for (size_t i = 0; i < polylines.size(); ++i) {
        const std::vector<GeoCoordinate>& points = polylines[i].points;
        Projection& projection = projections[i];
        size_t reused = 0;
        if (i < m_lines.size()) {
            const std::vector<GeoCoordinate>& old = m_lines[i].points;
            if (old.size() <= points.size() && std::equal(old.begin(), old.end(), points.begin())) {
                projection = std::move(m_projections[i]);
                reused = old.size();
            }
        }
        projection.unit.resize(points.size());
        for (size_t k = reused; k < points.size(); ++k) {
            projection.unit[k] = web_mercator::project(points[k]);
        }
        projection.unitLength = polyline_geometry::unitLength(projection.unit);
    }
    m_lines = std::move(polylines);
    m_projections = std::move(projections);
    emit repaintNeeded();
}

void PolylineLayer::clear() {
    setPolylines({});
}

void PolylineLayer::paint(QPainter& painter, const MapViewport& viewport) {
    if (m_lines.empty()) {
        return;
    }
    painter.save();
    painter.setTransform(viewport.mapFrameTransform(), true);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    const QRectF visible = viewport.visibleMapFrame();
    const qreal dpr = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;

    for (size_t i = 0; i < m_lines.size(); ++i) {
        const MapPolyline& line = m_lines[i];
        const Projection& projection = m_projections[i];
        if (projection.unit.size() < 2 || line.width <= 0.0 || line.color.alpha() == 0) {
            continue;
        }
        const bool dashed = !line.dashPattern.empty();
        polyline_geometry::Options options;
        const double reach = line.width / 2.0 + 2.0;
        options.clip = visible.adjusted(-reach, -reach, reach, reach);
        options.tolerance = 0.5 / dpr;
        options.measure = dashed;
        const size_t count = polyline_geometry::buildRuns(projection.unit, viewport.worldSize(),
                                                          viewport.mapFrameOrigin(), options, m_runs);
        if (count == 0) {
            continue;
        }

        QPen pen(line.color, line.width, Qt::SolidLine, line.cap, line.join);
        QList<qreal> pattern;
        double patternLength = 0.0;
        if (dashed) {
            patternLength = std::accumulate(line.dashPattern.begin(), line.dashPattern.end(), 0.0);
            const double stretch =
                polyline_geometry::dashStretch(projection.unitLength * viewport.worldSize(), patternLength);
            // Qt measures dashes in pen widths.
            for (double part : line.dashPattern) {
                pattern.append(std::max(part * stretch / line.width, 1e-3));
            }
            patternLength *= stretch;
        }
        for (size_t r = 0; r < count; ++r) {
            const polyline_geometry::StrokeRun& run = m_runs[r];
            if (dashed) {
                pen.setDashPattern(pattern);
                pen.setDashOffset(std::fmod(run.startDistance, patternLength) / line.width);
            }
            painter.setPen(pen);
            painter.drawPolyline(run.points.data(), static_cast<int>(run.points.size()));
        }
    }
    painter.restore();
}

}  // namespace kestrix
