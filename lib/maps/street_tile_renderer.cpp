/*
 * Paints a vector tile in two passes with one painter. The first walks the style layers in order:
 * backgrounds, fills and lines are drawn at once, while symbol layers only collect labels. The
 * second pass places those labels over the finished map, in the order collected, and drops the
 * ones that do not fit. Coordinates go through a frame built for each source layer from its extent
 * and the window; widths and text sizes from the style are scaled by the image size over 256.
 */
#include "maps/street_tile_renderer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <cmath>
#include <unordered_map>

namespace kestrix {

namespace {

// The style pointer refers into the StreetStyle given to renderStreetTile, so a label must not
// outlive that call.
struct Label {
    QString text;
    QPointF at;
    const StyleLayer* style;
};

// From tile units to image pixels.
struct TileFrame {
    double scale = 1;
    double dx = 0;
    double dy = 0;
    QPointF operator()(double x, double y) const { return {x * scale - dx, y * scale - dy}; }
    QPointF operator()(const MvtPoint& p) const { return (*this)(p.x, p.y); }
};

// Each non-empty part becomes a subpath of its own, so one fill rule can later be applied across
// all rings of a feature.
QPainterPath pathOf(const MvtFeature& feature, const TileFrame& frame, bool close) {
    QPainterPath path;
    for (const auto& part : feature.parts) {
        if (part.empty()) continue;
        path.moveTo(frame(part.front()));
        for (std::size_t i = 1; i < part.size(); ++i) path.lineTo(frame(part[i]));
        if (close) path.closeSubpath();
    }
    return path;
}

// Where a feature's label goes: the point, the middle of the longest line, or the middle of the
// largest ring's bounds.
std::optional<QPointF> anchorOf(const MvtFeature& feature, const TileFrame& frame) {
    // Parts are compared by their number of points; the strict comparison keeps the earlier one on
    // a tie.
    const std::vector<MvtPoint>* best = nullptr;
    for (const auto& part : feature.parts)
        if (!part.empty() && (!best || part.size() > best->size())) best = &part;
    if (!best) return std::nullopt;
    if (feature.type == MvtGeometryType::polygon) {
        std::int64_t minX = best->front().x, maxX = minX, minY = best->front().y, maxY = minY;
        for (const auto& p : *best) {
            minX = std::min<std::int64_t>(minX, p.x);
            maxX = std::max<std::int64_t>(maxX, p.x);
            minY = std::min<std::int64_t>(minY, p.y);
            maxY = std::max<std::int64_t>(maxY, p.y);
        }
        // Dividing by 2.0 keeps half units: bounds from 1 to 4 have their middle at 2.5.
        return frame((minX + maxX) / 2.0, (minY + maxY) / 2.0);
    }
    if (feature.type == MvtGeometryType::lineString && best->size() > 1) {
        // Halfway along the line.
        double length = 0;
        for (std::size_t i = 1; i < best->size(); ++i)
            length += std::hypot(double((*best)[i].x - (*best)[i - 1].x), double((*best)[i].y - (*best)[i - 1].y));
        // Walks the segments until the remaining distance falls inside one. For (0,0), (4,0),
        // (4,6) the length is 10 and left starts at 5; the first step of 4 leaves 1, and the
        // second step of 6 places the anchor at (4,1).
        double left = length / 2;
        for (std::size_t i = 1; i < best->size(); ++i) {
            const QPointF a((*best)[i - 1].x, (*best)[i - 1].y);
            const QPointF b((*best)[i].x, (*best)[i].y);
            const double step = std::hypot(b.x() - a.x(), b.y() - a.y());
            // A line whose points all coincide has no step above zero, so nothing is divided by
            // zero and the middle point below is used.
            if (step >= left && step > 0) {
                const QPointF at = a + (b - a) * (left / step);
                return frame(at.x(), at.y());
            }
            left -= step;
        }
    }
    const MvtPoint& p = (*best)[best->size() / 2];
    return frame(p);
}

// The order of textKeys is the priority: a value that is no string, or an empty one, passes the
// turn to the next key. An empty result means that the feature gets no label.
QString labelOf(const MvtLayer& layer, const MvtFeature& feature, const StyleLayer& style) {
    for (const std::string& key : style.textKeys) {
        if (const auto* text = std::get_if<std::string>(&layer.property(feature, key)); text && !text->empty())
            return QString::fromStdString(*text);
    }
    return {};
}

QFont labelFont(double pixelSize) {
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK TC"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Noto Sans CJK JP")});
    // QFont accepts only pixel sizes above zero, so tiny sizes are held at 1.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    return font;
}

// Cuts the segment a-b to the rectangle (Liang–Barsky); false when nothing is left.
bool clipSegment(QPointF& a, QPointF& b, const QRectF& r) {
    // t0 and t1 bound the part of the segment that is kept, as fractions from a to b. Cutting
    // (-10,5)-(10,5) to x from 0 to 8 raises t0 to 10/20 = 0.5 and lowers t1 to 18/20 = 0.9, which
    // gives (0,5)-(8,5).
    double t0 = 0;
    double t1 = 1;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge: it is either wholly outside it or not limited by
        // it, and dividing by p would fail.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) return false;
    }
    // Both new ends are measured from the old start, which the next line overwrites.
    const QPointF start = a;
    a = start + QPointF(dx, dy) * t0;
    b = start + QPointF(dx, dy) * t1;
    return true;
}

// Relies on the caller having set the brush and switched the pen off. The clip area is the image
// widened by half the line width, so a line running just outside still shows its edge, and the cut
// ends stay out of sight.
void drawWideLine(QPainter& painter, const QVector<QPointF>& points, double halfWidth, const QRectF& area) {
    for (qsizetype i = 1; i < points.size(); ++i) {
        QPointF a = points[i - 1];
        QPointF b = points[i];
        // Only what lies on the tile is filled.
        if (!clipSegment(a, b, area.adjusted(-halfWidth, -halfWidth, halfWidth, halfWidth))) continue;
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        if (length <= 0) continue;
        // The perpendicular of the segment, scaled to half the width. From (0,0) to (10,0) with
        // halfWidth 2 it is (0,2), so the quad spans y from -2 to 2.
        const QPointF normal(-(b.y() - a.y()) / length * halfWidth, (b.x() - a.x()) / length * halfWidth);
        const QPointF quad[4] = {a + normal, b + normal, b - normal, a - normal};
        painter.drawPolygon(quad, 4);
        // A disc fills the gap between two quads at an inner point; the two ends of the line stay
        // flat. The test uses points[i] because b may have been moved by the clipping.
        if (i + 1 < points.size() && area.adjusted(-halfWidth, -halfWidth, halfWidth, halfWidth).contains(points[i]))
            painter.drawEllipse(points[i], halfWidth, halfWidth);
    }
}

}  // namespace

QImage renderStreetTile(const MvtTile& tile, const StreetStyle& style, int zoom, int size, const QRectF& window) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double unit = size / 256.0;  // style sizes are logical pixels of a 256-pixel tile
    std::unordered_map<std::string, const MvtLayer*> byName;
    // The map points into tile.layers, and emplace keeps the first of two layers with the same
    // name.
    for (const MvtLayer& layer : tile.layers) byName.emplace(layer.name, &layer);

    std::vector<Label> labels;
    QVector<QPointF> points;
    for (const StyleLayer& layer : style.layers) {
        if (!layer.shownAt(zoom)) continue;
        if (layer.type == StyleLayer::Type::background) {
            painter.fillRect(image.rect(), layer.color);
            continue;
        }
        const auto found = byName.find(layer.sourceLayer);
        if (found == byName.end()) continue;
        const MvtLayer& source = *found->second;
        TileFrame frame;
        // One scale serves both axes, so the window is taken as square. With size 512, extent 4096
        // and a window at x 0.5 of width 0.5, the scale is 512 / 2048 = 0.25 and dx is 512: tile x
        // 2048 lands on pixel 0 and 4096 on pixel 512.
        frame.scale = double(size) / (source.extent * window.width());
        frame.dx = window.x() * source.extent * frame.scale;
        frame.dy = window.y() * source.extent * frame.scale;
        if (layer.type == StyleLayer::Type::symbol) {
            for (const MvtFeature& feature : source.features) {
                if (!layer.filter.matches(source, feature)) continue;
                const QString text = labelOf(source, feature, layer);
                if (text.isEmpty()) continue;
                if (const auto at = anchorOf(feature, frame)) labels.push_back({text, *at, &layer});
            }
            continue;
        }
        const bool fill = layer.type == StyleLayer::Type::fill;
        painter.setOpacity(std::clamp(layer.opacity.at(zoom), 0.0, 1.0));
        if (fill) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(layer.color);
        } else {
            // Lines are filled as one quad per segment with a disc at each bend: the raster
            // engine fills polygons many times faster than it strokes wide pens.
            painter.setPen(Qt::NoPen);
            painter.setBrush(layer.color);
        }
        const double halfWidth = layer.width.at(zoom) * unit / 2;
        for (const MvtFeature& feature : source.features) {
            // A fill takes polygons alone; a line layer refuses only points, so it can also trace
            // the rings of polygons.
            if (fill && feature.type != MvtGeometryType::polygon) continue;
            if (!fill && feature.type == MvtGeometryType::point) continue;
            if (!layer.filter.matches(source, feature)) continue;
            if (fill && feature.parts.size() > 1) {
                // Rings with holes.
                QPainterPath path = pathOf(feature, frame, true);
                // With the odd-even rule an area inside two rings stays empty, whichever way the
                // rings wind.
                path.setFillRule(Qt::OddEvenFill);
                painter.drawPath(path);
                continue;
            }
            for (const auto& part : feature.parts) {
                points.resize(qsizetype(part.size()));
                for (std::size_t i = 0; i < part.size(); ++i) points[qsizetype(i)] = frame(part[i]);
                if (fill) {
                    painter.drawPolygon(points.constData(), int(points.size()));
                } else {
                    drawWideLine(painter, points, halfWidth, QRectF(image.rect()));
                }
            }
        }
        // Backgrounds and labels set no opacity of their own, so the value of this layer must not
        // remain.
        painter.setOpacity(1);
    }

    // Labels last, first come first placed, none over another, none cut by the tile's edge, each
    // text once per tile.
    std::vector<QRectF> placed;
    QSet<QString> shown;
    const QRectF bounds(2, 2, size - 4, size - 4);
    for (const Label& label : labels) {
        if (shown.contains(label.text)) continue;
        const QFont font = labelFont(label.style->textSize.at(zoom) * unit);
        const QFontMetricsF metrics(font);
        // The box is centred on the anchor and serves the edge test, the overlap test and the text
        // position alike.
        const QRectF box(label.at.x() - metrics.horizontalAdvance(label.text) / 2, label.at.y() - metrics.height() / 2,
                         metrics.horizontalAdvance(label.text), metrics.height());
        if (!bounds.contains(box)) continue;
        bool overlaps = false;
        // Growing the new box by 3 image pixels keeps a gap between neighbouring labels.
        for (const QRectF& other : placed) overlaps = overlaps || other.intersects(box.adjusted(-3, -3, 3, 3));
        if (overlaps) continue;
        placed.push_back(box);
        // Only a text that was placed is noted, so a label refused for lack of room leaves the
        // chance to a later one with the same text.
        shown.insert(label.text);
        // The halo as the text drawn around the label's place: the glyph cache makes this far
        // cheaper than stroking the glyph outlines.
        painter.setFont(font);
        // drawText takes the left end of the baseline, not the top corner, hence the ascent.
        const QPointF baseline(box.left(), box.top() + metrics.ascent());
        const double halo = label.style->haloWidth * unit;
        if (halo > 0 && label.style->haloColor.isValid()) {
            painter.setPen(label.style->haloColor);
            static const QPointF kAround[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {0.7, 0.7}, {-0.7, 0.7}, {0.7, -0.7}, {-0.7, -0.7}};
            for (const QPointF& d : kAround) painter.drawText(baseline + d * halo, label.text);
        }
        // The text itself comes after the halo copies, which would otherwise cover it.
        painter.setPen(label.style->color);
        painter.drawText(baseline, label.text);
    }
    painter.end();
    return image;
}

}  // namespace kestrix
