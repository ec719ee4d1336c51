/*
 * Paints the map's marker symbols at fixed pixel sizes around the centre of the box the caller
 * passes, so the box sets where a symbol goes but does not scale it. Each painting function
 * brackets its work in save and restore, which keeps its pen, brush, font and transform from
 * leaking into the caller's painter. Nothing is kept between calls.
 */
#include "flight_view/map_point_markers.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <algorithm>

#include "core/status_colors.h"

namespace kestrix {

using namespace status_colors;

namespace {

// The square shares the box's centre whatever the box's size, so it overhangs a box smaller than
// the side.
QRectF centred(const QRectF& box, double side) {
    return QRectF(box.center() - QPointF(side / 2.0, side / 2.0), QSizeF(side, side));
}

QFont boldFont(double pixelSize) {
    QFont font;
    // Font pixel sizes are whole numbers above zero, hence the rounding and the floor of 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setBold(true);
    return font;
}

}  // namespace

void paintHomePoint(QPainter& painter, const QRectF& box) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // A pen is stroked half inside and half outside the outline. Insetting by half of the 1.5 px
    // pen gives a 22.5 px ellipse whose border ends exactly at 24 px.
    const QRectF disc = centred(box, 24.0).adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(QColor::fromRgba(0xFF2E7D32));
    painter.drawEllipse(disc);
    // A house of 15 px: roof and body.
    const QRectF icon = centred(box, 15.0);
    QPainterPath house;
    // The roof slopes down to the icon's middle (7.5 of 15 px), then the path steps in 2.5 px on
    // each side, which leaves a body 10 px wide.
    house.moveTo(icon.center().x(), icon.top() + 1.0);
    house.lineTo(icon.right(), icon.top() + 7.5);
    house.lineTo(icon.right() - 2.5, icon.top() + 7.5);
    house.lineTo(icon.right() - 2.5, icon.bottom() - 1.0);
    house.lineTo(icon.left() + 2.5, icon.bottom() - 1.0);
    house.lineTo(icon.left() + 2.5, icon.top() + 7.5);
    house.lineTo(icon.left(), icon.top() + 7.5);
    house.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(house);
    // The door takes the disc's green, so it looks like a hole in the white house. It ends on the
    // same line as the walls, 1 px above the icon's bottom.
    painter.setBrush(QColor::fromRgba(0xFF2E7D32));
    painter.drawRect(QRectF(icon.center().x() - 1.5, icon.bottom() - 5.5, 3.0, 4.5));
    painter.restore();
}

void paintGimbalWedge(QPainter& painter, const QRectF& box, double headingDeg, double mapRotationDeg) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF circle = centred(box, 52.0);
    // Qt counts angles anticlockwise from three o'clock; compass bearings clockwise from north.
    const double bearing = headingDeg + mapRotationDeg;
    const double startCompass = bearing - 45.0;
    QPainterPath sector;
    sector.moveTo(circle.center());
    // Heading 90 on an unrotated map starts at compass 45, which is Qt angle 45; the sweep of -90
    // runs clockwise to -45, so the wedge is centred on three o'clock, east.
    sector.arcTo(circle, 90.0 - startCompass, -90.0);
    sector.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(kWhite, 0.75));
    painter.drawPath(sector);
    painter.restore();
}

void paintGuideDisc(QPainter& painter, const QRectF& box, const QString& letter, const QString& label) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF disc = centred(box, 36.0).adjusted(1.25, 1.25, -1.25, -1.25);
    painter.setPen(QPen(color(kYellow), 2.5));
    painter.setBrush(Qt::black);
    painter.drawEllipse(disc);
    const QFont letterFont = boldFont(label.isEmpty() ? 18.0 : 15.0);
    if (label.isEmpty()) {
        painter.setFont(letterFont);
        painter.setPen(Qt::white);
        painter.drawText(disc, Qt::AlignCenter, letter);
    } else {
        QFont labelFont;
        labelFont.setPixelSize(9);
        const double letterHeight = QFontMetricsF(letterFont).height();
        const double labelHeight = QFontMetricsF(labelFont).height();
        // The 1 px shift down and the 2 px overlap further on cancel out, so the pair stays
        // centred. With heights of 18 and 11, the letter starts 13.5 px above the centre and the
        // label ends 13.5 px below it.
        const double top = disc.center().y() - (letterHeight + labelHeight) / 2.0 + 1.0;
        painter.setFont(letterFont);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(disc.left(), top, disc.width(), letterHeight), Qt::AlignCenter, letter);
        painter.setFont(labelFont);
        painter.setPen(color(kYellow));
        painter.drawText(QRectF(disc.left(), top + letterHeight - 2.0, disc.width(), labelHeight),
                         Qt::AlignCenter, label);
    }
    painter.restore();
}

void paintMissionDisc(QPainter& painter, const QRectF& box, const QString& text, bool scaleToFit) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF disc = centred(box, 32.0).adjusted(1.25, 1.25, -1.25, -1.25);
    painter.setPen(QPen(color(kYellow), 2.5));
    painter.setBrush(Qt::black);
    painter.drawEllipse(disc);
    painter.setPen(Qt::white);
    const QFont font = boldFont(16.0);
    painter.setFont(font);
    if (!scaleToFit) {
        painter.drawText(disc, Qt::AlignCenter, text);
    } else {
        // The number fills the square inside the ring with a 3 px margin: short numbers grow,
        // long ones shrink.
        const QRectF inner = centred(box, 32.0 - 2.0 * 2.5 - 2.0 * 3.0);
        const QFontMetricsF metrics(font);
        const QRectF bounds = metrics.tightBoundingRect(text);
        // The smaller ratio keeps the text inside the 21 px square in both directions. Bounds of
        // 10 by 12 give min(2.1, 1.75) = 1.75, while 28 by 12 give 0.75. The floor of 1 avoids
        // dividing by zero for empty text.
        const double scale = std::min(inner.width() / std::max(1.0, bounds.width()),
                                      inner.height() / std::max(1.0, bounds.height()));
        // The transforms act on the text in reverse order: its bounds are centred on the origin,
        // then scaled, then moved to the disc's centre. Drawing at the origin matches the
        // coordinates the bounds were measured in.
        painter.translate(inner.center());
        painter.scale(scale, scale);
        painter.translate(-bounds.center());
        painter.drawText(QPointF(0.0, 0.0), text);
    }
    painter.restore();
}

void paintInsertHandle(QPainter& painter, const QRectF& box) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF disc = centred(box, 36.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(kPinkRed));
    painter.drawEllipse(disc);
    const QRectF plus = centred(box, 22.0);
    // Round caps add half the pen width at each end, so each 14 px stroke shows as 17 px.
    painter.setPen(QPen(Qt::white, 3.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(plus.center().x(), plus.top() + 4.0),
                     QPointF(plus.center().x(), plus.bottom() - 4.0));
    painter.drawLine(QPointF(plus.left() + 4.0, plus.center().y()),
                     QPointF(plus.right() - 4.0, plus.center().y()));
    painter.restore();
}

}  // namespace kestrix
