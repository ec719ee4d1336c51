/*
 * Draws a motor layout seen from above and finds the motor under a point. Geometry has x forward
 * and y to the right; centreOf turns that into screen coordinates with a scale taken from the
 * farthest motor. Painting and hit testing both go through centreOf, so a click lands on what was
 * drawn as long as both are given the same size.
 */
#include "vehicle_setup/actuators/airframe_painter.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrix {

namespace {

constexpr QRgb kArm = 0xFF9E9E9E;
constexpr QRgb kBody = 0xFF8C8C8C;
constexpr QRgb kNose = 0xFFE53935;
constexpr QRgb kClockwise = 0xFF1EA83C;
constexpr QRgb kCounterClockwise = 0xFF2BB5DA;
constexpr int kDimmedAlpha = 0x55;

// Dimming replaces the alpha and keeps the hue: 0x55 is 85 of 255, a third of full opacity.
QColor colour(QRgb rgba, bool dimmed) {
    QColor c = QColor::fromRgba(rgba);
    if (dimmed) c.setAlpha(kDimmedAlpha);
    return c;
}

// The spin arc: from the top, three quarters of a turn in the spin direction, and an arrowhead
// along the spin at its end.
void paintSpin(QPainter& painter, QPointF centre, bool ccw, const QColor& colour) {
    const double r = AirframePainter::kArcRadius;
    // Screen angles: 0 to the right, counter-clockwise positive (Qt's arc convention).
    const double start = 90.0;
    // Counter-clockwise ends at 90 + 270 = 360 degrees, the right-hand side; clockwise ends at 90
    // - 270 = -180, the left-hand side.
    const double span = ccw ? 270.0 : -270.0;
    painter.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    // Qt takes arc angles in sixteenths of a degree, so 270 becomes 4320.
    painter.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), qRound(start * 16), qRound(span * 16));

    const double end = (start + span) * std::numbers::pi / 180.0;
    // Screen y grows downwards, hence the sign flips against the maths convention.
    const QPointF tip0(centre.x() + r * std::cos(end), centre.y() - r * std::sin(end));
    const double turn = ccw ? 1.0 : -1.0;
    // Unit tangent in the spin direction. At both possible ends it comes out as (0, -1), up on the
    // screen: counter-clockwise motion rises on the right, clockwise motion on the left.
    const QPointF along(-std::sin(end) * turn, -std::cos(end) * turn);
    const QPointF across(-along.y(), along.x());
    const QPointF tip = tip0 + along * 4.0;
    const QPointF base = tip0 - along * 3.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(QPolygonF{tip, base + across * 3.0, base - across * 3.0});
}

}  // namespace

AirframePainter::AirframePainter(std::vector<MotorGeometry> motors, std::optional<QSet<int>> highlight)
    : _motors(std::move(motors)), _highlight(std::move(highlight)) {}

double AirframePainter::scale(double size) const {
    double r = 0.0;
    for (const auto& m : _motors) r = std::max(r, std::hypot(m.x, m.y));
    // Covers an empty list as well as motors that all sit on the centre, and avoids dividing by
    // zero below.
    if (r == 0.0) return 0.0;
    // With size 200 and the farthest motor at distance 1 this is 100 - 15 - 6 = 79. The size must
    // exceed 42 for a positive scale.
    return (size / 2.0 - kDiscRadius - kEdgeGap) / r;
}

QPointF AirframePainter::centreOf(double size, const MotorGeometry& motor) const {
    const double s = scale(size);
    // Screen y grows downwards, so forward is subtracted. At size 200 a lone motor at x 0, y 1
    // lands on (179, 100).
    return QPointF(size / 2.0 + motor.y * s, size / 2.0 - motor.x * s);
}

std::optional<int> AirframePainter::motorAt(double size, QPointF point) const {
    for (const auto& m : _motors) {
        const QPointF d = centreOf(size, m) - point;
        if (std::hypot(d.x(), d.y()) <= kHitRadius) return m.number;
    }
    return std::nullopt;
}

void AirframePainter::paint(QPainter& painter, double size) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(size / 2.0, size / 2.0);

    painter.setPen(QPen(QColor::fromRgba(kArm), 3.0, Qt::SolidLine, Qt::RoundCap));
    // Arms go first so that the body and the discs cover their ends.
    for (const auto& m : _motors) painter.drawLine(centre, centreOf(size, m));

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kBody));
    painter.drawRoundedRect(QRectF(centre.x() - 14, centre.y() - 14, 28, 28), 3, 3);
    painter.setBrush(QColor::fromRgba(kNose));
    painter.drawPolygon(QPolygonF{QPointF(centre.x(), centre.y() - 10), QPointF(centre.x() + 5, centre.y() - 2),
                                  QPointF(centre.x() - 5, centre.y() - 2)});

    QFont number = painter.font();
    number.setPixelSize(13);
    number.setWeight(QFont::DemiBold);
    painter.setFont(number);
    for (const auto& m : _motors) {
        const bool dim = dimmed(m.number);
        const QPointF at = centreOf(size, m);
        const QColor fill = colour(m.ccw ? kCounterClockwise : kClockwise, dim);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(at, kDiscRadius, kDiscRadius);
        paintSpin(painter, at, m.ccw, fill);
        painter.setPen(colour(0xFFFFFFFF, dim));
        painter.drawText(QRectF(at.x() - kDiscRadius, at.y() - kDiscRadius, 2 * kDiscRadius, 2 * kDiscRadius),
                         Qt::AlignCenter, QString::number(m.number));
    }
    painter.restore();
}

// An empty list gives just the leading text.
QString airframeAccessibleText(const std::vector<MotorGeometry>& motors) {
    QStringList items;
    for (const auto& m : motors) {
        items << QStringLiteral("馬達 %1 %2").arg(m.number).arg(m.ccw ? QStringLiteral("逆時針") : QStringLiteral("順時針"));
    }
    return QStringLiteral("機架示意圖：") + items.join(QStringLiteral("，"));
}

}  // namespace kestrix
