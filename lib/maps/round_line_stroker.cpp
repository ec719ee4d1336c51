/*
 * Draws a polyline in two passes: a batch of flat-ended segments, then discs on top. One loop over
 * the points fills the segment and disc lists, the segments are painted, and only then are the
 * stamp images prepared and placed. Lists and stamps belong to the object and are reused by later
 * calls. Segments and discs overlap, so a translucent colour would blend twice where they meet.
 */
#include "maps/round_line_stroker.h"

#include <QPainter>
#include <QPen>
#include <cmath>
#include <numbers>

namespace kestrix {

// Fewer than two points, or a width of zero or less, draws nothing. Points that all coincide give
// no segment but still the start's disc, so they show as a dot.
void RoundLineStroker::stroke(QPainter& painter, std::span<const QPointF> points, const QColor& color,
                              double width) {
    m_lines.clear();
    m_discs.clear();
    if (points.size() < 2 || width <= 0.0) {
        return;
    }
    const double half = width / 2.0;
    const double sharpCos = std::cos(kSharpTurnDegrees * std::numbers::pi / 180.0);

    // Zero-length segments are skipped by joining across them.
    bool previousSharp = true;  // the start gets a cap disc
    m_discs.push_back(points.front());
    size_t from = 0;
    while (from + 1 < points.size()) {
        size_t to = from + 1;
        QPointF d = points[to] - points[from];
        double length = std::hypot(d.x(), d.y());
        while (length == 0.0 && to + 1 < points.size()) {
            ++to;
            d = points[to] - points[from];
            length = std::hypot(d.x(), d.y());
        }
        // Every remaining point equals this one, whose disc is already listed, and a zero length
        // would give no direction to divide out.
        if (length == 0.0) {
            break;
        }
        const QPointF direction = d / length;

        // Is the joint at `to` sharp? Look at the next segment of non-zero length.
        bool nextSharp = true;
        for (size_t next = to + 1; next < points.size(); ++next) {
            const QPointF e = points[next] - points[to];
            const double eLength = std::hypot(e.x(), e.y());
            if (eLength > 0.0) {
                // A 10 degree turn gives 0.985, above cos 25 = 0.906, so the joint is gentle; 30
                // degrees gives 0.866 and is sharp. With no further segment nextSharp stays true,
                // which gives the line's end its disc.
                const double cosTurn = (direction.x() * e.x() + direction.y() * e.y()) / eLength;
                nextSharp = cosTurn < sharpCos;
                break;
            }
        }

        const QPointF start = previousSharp ? points[from] : points[from] - direction * half;
        const QPointF end = nextSharp ? points[to] : points[to] + direction * half;
        m_lines.emplace_back(start, end);
        if (nextSharp) {
            m_discs.push_back(points[to]);
        }
        // Carried over so that both segments at a joint agree: either both stretch across it or
        // both stop at it under a disc.
        previousSharp = nextSharp;
        from = to;
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawLines(m_lines.data(), static_cast<int>(m_lines.size()));
    painter.restore();

    prepareStamps(color, width);
    const double middle = m_stamps[0].width() / 2.0;
    for (const QPointF& centre : m_discs) {
        // The stamp's corner is counted in quarter pixels, then split into a whole pixel and a
        // stamp index. With width 4 the stamp is 7 wide and middle 3.5: a centre at 10.3 gives 27,
        // so ix 6 and fx 3, which puts the disc at 10.25. Using floor keeps fx within 0 to 3 for
        // negative positions too: -1 gives ix -1 and fx 3.
        const double x = std::round((centre.x() - middle) * kSteps);
        const double y = std::round((centre.y() - middle) * kSteps);
        const int ix = static_cast<int>(std::floor(x / kSteps));
        const int iy = static_cast<int>(std::floor(y / kSteps));
        const int fx = static_cast<int>(x) - ix * kSteps;
        const int fy = static_cast<int>(y) - iy * kSteps;
        painter.drawImage(QPoint(ix, iy), m_stamps[fy * kSteps + fx]);
    }
}

// Redraws all the stamps only when colour or width changes. The initial width 0 never matches, as
// stroke rejects such widths, so the first call fills them.
void RoundLineStroker::prepareStamps(const QColor& color, double width) {
    if (color == m_stampColor && width == m_stampWidth) {
        return;
    }
    m_stampColor = color;
    m_stampWidth = width;
    // The 3 extra pixels leave room for the largest offset, 0.75, and the antialiased rim.
    const int side = static_cast<int>(std::ceil(width)) + 3;
    const double middle = side / 2.0;
    for (int fy = 0; fy < kSteps; ++fy) {
        for (int fx = 0; fx < kSteps; ++fx) {
            QImage& stamp = m_stamps[fy * kSteps + fx];
            stamp = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
            stamp.fill(Qt::transparent);
            QPainter painter(&stamp);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(
                QPointF(middle + static_cast<double>(fx) / kSteps, middle + static_cast<double>(fy) / kSteps),
                width / 2.0, width / 2.0);
        }
    }
}

}  // namespace kestrix
