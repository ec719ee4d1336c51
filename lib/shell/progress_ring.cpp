/*
 * Animates an angle from 0 to 360 degrees and repaints an arc at that angle on each change.
 * Showing the widget starts the animation from the beginning and hiding it stops it, so a hidden
 * ring causes no repaints.
 */
#include "shell/progress_ring.h"

#include <QPainter>
#include <QPen>

#include "core/app_theme.h"

namespace kestrix {

namespace {
constexpr int kStrokeWidth = 3;
constexpr int kTurnMs = 1333;
constexpr int kArcDegrees = 270;
}  // namespace

ProgressRing::ProgressRing(int diameter, QWidget* parent) : QWidget(parent), _diameter(diameter) {
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TranslucentBackground);
    _turn.setStartValue(0.0);
    _turn.setEndValue(360.0);
    _turn.setDuration(kTurnMs);
    // A loop count of -1 repeats until stop() is called.
    _turn.setLoopCount(-1);
    connect(&_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void ProgressRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor::fromRgba(AppTheme::kPrimary), kStrokeWidth);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    // A stroke is centred on its path, so half of it would be clipped at the edge: a 24-pixel
    // widget gets a 21-pixel ring, 1.5 in from each side.
    const qreal inset = kStrokeWidth / 2.0;
    const QRectF ring = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // At 0 the arc starts at 90 degrees, the top; at 90 it starts at 0, the right. At 360 it is
    // back at the top, so the loop has no jump.
    const double angle = _turn.currentValue().toDouble();
    // Qt counts angles anticlockwise in 1/16 degree; turn clockwise from the top.
    painter.drawArc(ring, static_cast<int>((90.0 - angle) * 16), -kArcDegrees * 16);
}

void ProgressRing::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    _turn.start();
}

void ProgressRing::hideEvent(QHideEvent* event) {
    _turn.stop();
    QWidget::hideEvent(event);
}

}  // namespace kestrix
