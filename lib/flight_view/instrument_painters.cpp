/*
 * Draws the scales, horizon and pointers of the instruments from optional values. The painters
 * keep no state between calls, and each restores the painter it was given, so transforms, pens and
 * clips do not leak into the caller's drawing. Without a value the scale is still drawn, but its
 * pointer is left out or, for the attitude, the picture is dimmed. Roll and pitch are in radians,
 * the heading in degrees.
 */
#include "flight_view/instrument_painters.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "core/status_colors.h"

namespace kestrix {

using namespace status_colors;

namespace {

// About 0.8 pixels per degree, so a pitch of 10 degrees moves the horizon by 8 pixels.
constexpr double kPitchPixelsPerRadian = 46.0;

QFont smallFont() {
    QFont font = QApplication::font();
    font.setPixelSize(8);
    return font;
}

// Qt measures arcs counter-clockwise from the x axis in sixteenths of a degree; these arcs are
// given clockwise.
void drawClockwiseArc(QPainter& painter, QPointF centre, double radius, double fromDegrees,
                      double sweepDegrees) {
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Both angles change sign for Qt. From -150 over 120 degrees becomes a start of 2400 and a
    // span of -1920: from the upper left over the top to the upper right.
    painter.drawArc(box, static_cast<int>(std::lround(-fromDegrees * 16)),
                    static_cast<int>(std::lround(-sweepDegrees * 16)));
}

// Leaves its pen and brush set on the painter, so it is called between a save and a restore.
void fillTriangle(QPainter& painter, QPointF a, QPointF b, QPointF c, const QColor& fill) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPolygon(QPolygonF({a, b, c}));
}

// The negated comparisons make a NaN size count as empty too.
bool empty(QSizeF size) { return !(size.width() > 0) || !(size.height() > 0); }

}  // namespace

void paintInstrumentTape(QPainter& painter, QSizeF size, std::optional<double> value, double span,
                         double minorStep) {
    const double w = size.width();
    const double h = size.height();
    if (empty(size) || !(span > 0) || !(minorStep > 0)) return;
    painter.save();
    // Intersecting keeps a clip the caller has set; the default operation would replace it.
    painter.setClipRect(QRectF(0, 0, w, h), Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color(kMuted), 1));

    if (!value) {
        // Placeholder ticks at fifths of the height, without labels: 20, 40, 60 and 80 for a
        // height of 100.
        for (int i = 1; i <= 4; ++i) {
            const double y = h * i / 5;
            painter.drawLine(QPointF(w - 10, y), QPointF(w - 2, y));
        }
        painter.restore();
        return;
    }

    const QFont font = smallFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    // The value itself lies at half the height, where the yellow box is drawn below. With height
    // 100, value 37, span 20 and step 5 the ticks are 30, 35, 40 and 45; 40 lies at 50 - 5 * 3 =
    // 35, and only 30 and 40 are major.
    forEachTapeTick(h, *value, span, minorStep, [&](const TapeTick& tick) {
        painter.setPen(QPen(color(kMuted), 1));
        if (!tick.major) {
            painter.drawLine(QPointF(w - 6, tick.y), QPointF(w - 2, tick.y));
            return;
        }
        painter.drawLine(QPointF(w - 12, tick.y), QPointF(w - 2, tick.y));
        const QString label = QString::number(tick.label);
        const double labelWidth = metrics.horizontalAdvance(label);
        // The label ends 2 pixels left of its major tick, which starts at w - 12, and is centred
        // on the tick's height.
        const QRectF box(w - 14 - labelWidth, tick.y - 4, labelWidth, 8);
        painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, label);
    });

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color(kYellow), 1.5));
    painter.drawRect(QRectF(w - 8 - 4, h / 2 - 7, 8, 14));
    painter.restore();
}

void paintAttitude(QPainter& painter, QSizeF size, std::optional<double> roll, std::optional<double> pitch) {
    const double w = size.width();
    const double h = size.height();
    if (empty(size)) return;
    // Both angles are needed: with only one of them the horizon is drawn level and dimmed.
    const bool withValues = roll && pitch;
    const double r = withValues ? *roll : 0.0;
    // A pitch beyond a half turn would only move the horizon far out of the instrument.
    const double p = withValues ? std::clamp(*pitch, -M_PI, M_PI) : 0.0;
    const double opacity = withValues ? 1.0 : 0.35;

    painter.save();
    painter.setClipRect(QRectF(0, 0, w, h), Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(w / 2, h / 2);
    // The order matters. The shift for pitch comes after the rotation, so it moves the horizon at
    // right angles to itself even in a bank. A positive roll turns the picture counter-clockwise,
    // and a positive pitch of 0.2 moves the horizon down by 9.2 pixels.
    painter.rotate(-r * 180.0 / M_PI);
    painter.translate(0, p * kPitchPixelsPerRadian);
    // Sky lies above y = 0 and ground below it. The rectangles are far larger than the shift,
    // which the clamp holds to about 145 pixels, and the clip trims them.
    painter.fillRect(QRectF(-400, -800, 800, 800), withOpacity(0xFF145E70, opacity));
    painter.fillRect(QRectF(-400, 0, 800, 800), withOpacity(0xFF3E5A48, opacity));
    painter.setPen(QPen(withOpacity(kWhite, withValues ? 0.9 : 0.35), 1));
    painter.drawLine(QPointF(-400, 0), QPointF(400, 0));
    if (withValues) {
        painter.setPen(QPen(withOpacity(kWhite, 0.7), 1));
        for (int degrees : {10, 20, 30}) {
            // The pitch marks use the horizon's own scale, so they lie about 8, 16 and 24 pixels
            // from it and move with it.
            const double g = degrees * M_PI / 180.0 * kPitchPixelsPerRadian;
            const double k = degrees == 30 ? 8 : 14;
            painter.drawLine(QPointF(-k, -g), QPointF(k, -g));
            painter.drawLine(QPointF(-k, g), QPointF(k, g));
        }
    }
    painter.restore();

    // Drawn after the restore, so the aircraft mark stays fixed while the horizon moves behind it.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double cx = w / 2;
    const double cy = h / 2;
    painter.setPen(QPen(withValues ? color(kYellow) : color(kMuted), 2));
    painter.drawLine(QPointF(cx - 14, cy + 6), QPointF(cx - 3, cy));
    painter.drawLine(QPointF(cx + 3, cy), QPointF(cx + 14, cy + 6));
    painter.restore();
}

void paintHeadingArc(QPainter& painter, QSizeF size, std::optional<double> heading) {
    const double w = size.width();
    const double h = size.height();
    if (empty(size)) return;
    // The centre sits near the bottom so that the upper arc fills the instrument: a size of 100 by
    // 100 gives a centre at y = 92, a radius of 72 and the top of the arc at y = 20.
    const QPointF c(w / 2, 0.92 * h);
    const double r = 0.72 * std::min(w, h);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(kCyan, 0.55), 1));
    drawClockwiseArc(painter, c, r, -150, 120);

    painter.save();
    painter.translate(c);
    // The scale turns against the heading: 90 brings E to the top, under the fixed pointer. The
    // remainder keeps the angle below a full turn, so 370 turns it by -10.
    if (heading) painter.rotate(-std::fmod(*heading, 360.0));
    const QFont font = smallFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    static const char* const kLetters[] = {"N", "E", "S", "W"};
    for (int i = 0; i < 12; ++i) {
        painter.save();
        painter.rotate(i * 30.0);
        const double length = i % 2 == 0 ? 7 : 4;
        painter.setPen(QPen(color(kMuted), 1));
        painter.drawLine(QPointF(0, -r), QPointF(0, -r + length));
        // Every third mark is 90 degrees on and carries a letter, so i / 3 runs from 0 to 3.
        if (i % 3 == 0) {
            const QString letter = QString::fromLatin1(kLetters[i / 3]);
            const double letterWidth = metrics.horizontalAdvance(letter);
            painter.drawText(QRectF(-letterWidth / 2, -r + 8, letterWidth, 8),
                             Qt::AlignCenter | Qt::TextDontClip, letter);
        }
        painter.restore();
    }
    painter.restore();

    if (heading) {
        fillTriangle(painter, QPointF(w / 2, 1), QPointF(w / 2 - 4, 7), QPointF(w / 2 + 4, 7),
                     color(kYellow));
    }
    painter.restore();
}

void paintBank(QPainter& painter, QSizeF size, std::optional<double> roll) {
    const double w = size.width();
    const double h = size.height();
    if (empty(size)) return;
    const QPointF c(w / 2, 0.86 * h);
    // The smaller limit wins, so the arc fits both ways: 100 by 50 gives the lesser of 46 and 39.
    const double r = std::min(0.46 * w, 0.78 * h);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(kCyan, 0.65), 1));
    drawClockwiseArc(painter, c, r, -150, 120);

    painter.setPen(QPen(color(kMuted), 1));
    for (int degrees : {-60, -30, 0, 30, 60}) {
        const double a = degrees * M_PI / 180.0;
        const double length = degrees == 0 ? 6 : 4;
        // Zero points straight up and positive angles lean right: 30 degrees gives (0.5, -0.87).
        const QPointF dir(std::sin(a), -std::cos(a));
        painter.drawLine(c + dir * r, c + dir * (r - length));
    }

    if (roll) {
        // Held at 60 degrees, where the arc and its outermost ticks end; a roll of 80 degrees
        // shows as 60.
        const double a = std::clamp(*roll, -M_PI / 3, M_PI / 3);
        const QPointF dir(std::sin(a), -std::cos(a));
        painter.setPen(QPen(color(kYellow), 1.5));
        painter.drawLine(c, c + dir * (r - 3));
    }
    painter.restore();
}

void paintSlip(QPainter& painter, QSizeF size) {
    const double w = size.width();
    const double h = size.height();
    if (empty(size)) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withOpacity(kCyan, 0.45), 1));
    painter.setBrush(color(kPanel));
    // The width is kept from going negative when the instrument is narrower than the two side
    // margins.
    painter.drawRoundedRect(QRectF(2, h / 2 - 2.5, std::max(0.0, w - 4), 5), 2, 2);
    painter.setPen(QPen(color(kMuted), 1));
    painter.drawLine(QPointF(w / 2, h / 2 - 3), QPointF(w / 2, h / 2 + 3));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(kMuted));
    painter.drawEllipse(QPointF(w / 2, h / 2), 2.5, 2.5);
    painter.restore();
}

void paintClimbScale(QPainter& painter, QSizeF size, std::optional<double> climb) {
    const double w = size.width();
    const double h = size.height();
    if (empty(size)) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withOpacity(kCyan, 0.45), 1));
    painter.drawLine(QPointF(w - 8, 4), QPointF(w - 8, h - 4));
    painter.setPen(QPen(color(kMuted), 1));
    painter.drawLine(QPointF(w - 16, h / 2), QPointF(w - 4, h / 2));
    if (climb) {
        // Full deflection is at 5 either way, and larger values stay there. A climb of 2.5 in a
        // height of 60 gives k = 0.5 and y = 30 - 0.5 * 24 = 18. The 6 pixels held back leave room
        // for the triangle, which reaches 4 above and below y.
        const double k = std::clamp(*climb / 5.0, -1.0, 1.0);
        const double y = h / 2 - k * (h / 2 - 6);
        fillTriangle(painter, QPointF(w - 18, y), QPointF(w - 10, y - 4), QPointF(w - 10, y + 4),
                     color(kYellow));
    }
    painter.restore();
}

}  // namespace kestrix
