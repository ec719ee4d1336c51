/*
 * Keeps map lines together with their projections and strokes the visible parts on each paint.
 * setPolylines turns coordinates into unit world points; paint thins them for the current zoom,
 * lets buildRuns fill m_runs and passes the count straight on to strokeRuns. m_lines and
 * m_projections run in parallel by index, so both are replaced together. m_runs and m_device are
 * scratch buffers, overwritten as further lines are drawn.
 */
#include "maps/polyline_layer.h"

#include "maps/web_mercator.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace kestrix {

PolylineLayer::PolylineLayer(QObject* parent) : MapLayer(parent) {}

void PolylineLayer::setPolylines(std::vector<MapPolyline> polylines) {
    // A point that is not a number cannot be projected or stroked; leave it out.
    for (MapPolyline& line : polylines) {
        std::erase_if(line.points, [](const GeoCoordinate& p) { return !p.isFinite(); });
    }
    std::vector<Projection> projections(polylines.size());
    for (size_t i = 0; i < polylines.size(); ++i) {
        const std::vector<GeoCoordinate>& points = polylines[i].points;
        Projection& projection = projections[i];
        size_t reused = 0;
        if (i < m_lines.size()) {
            // A track joined to its moving aircraft changes only its last point: the points it
            // shares with the old line at its start keep their projection.
            const std::vector<GeoCoordinate>& old = m_lines[i].points;
            const size_t shared = static_cast<size_t>(
                std::mismatch(old.begin(), old.end(), points.begin(), points.end()).first - old.begin());
            if (shared > 0) {
                // Moving the old projection out is fine here: each index is visited once, and
                // m_projections is replaced as a whole below.
                projection = std::move(m_projections[i]);
                reused = shared;
            }
        }
        // Both sizes must match: a line that was cut short also shares all its points with the old
        // one, yet its length and simplification have changed.
        if (reused > 0 && reused == points.size() && reused == m_lines[i].points.size()) {
            continue;  // unchanged: projection and simplification stay
        }
        projection.unit.resize(points.size());
        for (size_t k = reused; k < points.size(); ++k) {
            projection.unit[k] = web_mercator::project(points[k]);
        }
        projection.unitLength = polyline_geometry::unitLength(projection.unit);
        // No real zoom step equals this value, so the next paint simplifies the line again.
        projection.simplifiedStep = std::numeric_limits<int>::min();
    }
    m_lines = std::move(polylines);
    m_projections = std::move(projections);
    emit repaintNeeded();
}

void PolylineLayer::clear() { setPolylines({}); }

void PolylineLayer::paint(QPainter& painter, const MapViewport& viewport) {
    if (m_lines.empty()) {
        return;
    }
    const QRectF visible = viewport.visibleMapFrame();
    const qreal dpr = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const MapPolyline& line = m_lines[i];
        Projection& projection = m_projections[i];
        if (projection.unit.size() < 2 || line.width <= 0.0 || line.color.alpha() == 0) {
            continue;
        }
        polyline_geometry::Options options;
        // Half the stroke and 2 pixels more, so that a line whose centre runs just outside the
        // view still shows its edge.
        const double reach = line.width / 2.0 + 2.0;
        options.clip = visible.adjusted(-reach, -reach, reach, reach);
        options.tolerance = 0.0;  // simplified already
        options.measure = !line.dashPattern.empty();
        // Only the first `count` entries of m_runs belong to this line; later ones may be left
        // from earlier calls.
        const size_t count =
            polyline_geometry::buildRuns(simplifiedFor(projection, viewport.camera().zoom, dpr),
                                         viewport.worldSize(), viewport.mapFrameOrigin(), options, m_runs);
        if (count > 0) {
            strokeRuns(painter, line, count, projection.unitLength, viewport);
        }
    }
}

const std::vector<QPointF>& PolylineLayer::simplifiedFor(Projection& projection, double zoom, qreal dpr) {
    // Simplified for the next quarter zoom step up, the error stays within half a device
    // pixel at every zoom the result serves, and not much finer than needed.
    const int step = static_cast<int>(std::ceil(zoom * kStepsPerZoom));
    if (step != projection.simplifiedStep || dpr != projection.simplifiedDpr) {
        projection.simplified = projection.unit;
        const double level = static_cast<double>(step) / kStepsPerZoom;
        // Half a device pixel, turned into logical pixels and then into unit world distance, the
        // scale in which `unit` is stored.
        polyline_geometry::simplify(projection.simplified, 0.5 / dpr / web_mercator::worldSize(level));
        projection.simplifiedStep = step;
        projection.simplifiedDpr = dpr;
    }
    return projection.simplified;
}

void PolylineLayer::strokeRuns(QPainter& painter, const MapPolyline& line, size_t count, double unitLength,
                               const MapViewport& viewport) {
    painter.save();
    painter.setTransform(viewport.mapFrameTransform(), true);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);

    // The stroker is given just points, a colour and a width, so dashes and other caps or joins
    // need the QPen path below.
    const bool fast = line.dashPattern.empty() && line.color.alpha() == 255 && line.cap == Qt::RoundCap &&
                      line.join == Qt::RoundJoin;
    if (fast) {
        // Into device pixels, where Qt rasterizes thick lines directly.
        const QTransform toDevice = painter.deviceTransform();
        painter.resetTransform();
        // After the reset, the device transform still holds the paint device's own scaling. Its
        // inverse cancels that, so the painter now takes device pixels.
        painter.setWorldTransform(painter.deviceTransform().inverted());
        const double scale = std::sqrt(std::abs(toDevice.determinant()));
        for (size_t r = 0; r < count; ++r) {
            const std::vector<QPointF>& points = m_runs[r].points;
            m_device.resize(points.size());
            for (size_t k = 0; k < points.size(); ++k) {
                m_device[k] = toDevice.map(points[k]);
            }
            m_stroker.stroke(painter, m_device, line.color, line.width * scale);
        }
        painter.restore();
        return;
    }

    QPen pen(line.color, line.width, Qt::SolidLine, line.cap, line.join);
    QList<qreal> pattern;
    double patternLength = 0.0;
    if (!line.dashPattern.empty()) {
        patternLength = std::accumulate(line.dashPattern.begin(), line.dashPattern.end(), 0.0);
        const double stretch =
            polyline_geometry::dashStretch(unitLength * viewport.worldSize(), patternLength);
        // Qt measures dashes in pen widths.
        for (double part : line.dashPattern) {
            // A dash of 12 at width 4 and stretch 1 becomes 3. The lower limit keeps a part from
            // being zero.
            pattern.append(std::max(part * stretch / line.width, 1e-3));
        }
        patternLength *= stretch;
    }
    for (size_t r = 0; r < count; ++r) {
        const polyline_geometry::StrokeRun& run = m_runs[r];
        if (!pattern.isEmpty()) {
            pen.setDashPattern(pattern);
            // Resumes the pattern where the whole line would have it: with a stretched pattern of
            // 40, width 4 and a start distance of 90, the offset is 10 / 4 = 2.5.
            pen.setDashOffset(std::fmod(run.startDistance, patternLength) / line.width);
        }
        painter.setPen(pen);
        painter.drawPolyline(run.points.data(), static_cast<int>(run.points.size()));
    }
    painter.restore();
}

}  // namespace kestrix
