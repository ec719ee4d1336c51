/*
 * Draws the tiles for the sides of a calibration. A tile gets its flags once, in the constructor,
 * and derives colour, texts and border from them; there are no setters, so a change of state needs
 * a new tile. The glyph inside is given the same colour and turns its drawing by an angle looked
 * up from the side.
 */
#include "vehicle_setup/sensors/side_tile.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <numbers>

#include "vehicle_setup/sensors/calibration_texts.h"

namespace kestrix {

namespace {

// Written as 0xAARRGGBB; the leading FF makes each colour opaque.
constexpr QRgb kDone = 0xFF00E04B;
constexpr QRgb kActive = 0xFFFFB300;
constexpr QRgb kIdle = 0xFF9A9A9A;

// In radians, positive being clockwise on screen because y grows downwards. A quarter turn of pi /
// 2 points the glyph's x axis down, as for noseDown. Left and right share angles with noseDown and
// tailDown; paintEvent() tells them apart by leaving out the nose.
double sideAngle(VehicleSide side) {
    constexpr double pi = std::numbers::pi;
    switch (side) {
        case VehicleSide::down: return 0;
        case VehicleSide::up: return pi;
        case VehicleSide::noseDown:
        case VehicleSide::left: return pi / 2;
        case VehicleSide::tailDown:
        case VehicleSide::right: return -pi / 2;
    }
    return 0;
}

}  // namespace

// These words become part of the tiles' object names, such as "side-noseDown", so renaming one
// changes how a tile is looked up.
QString vehicleSideName(VehicleSide side) {
    switch (side) {
        case VehicleSide::down: return QStringLiteral("down");
        case VehicleSide::up: return QStringLiteral("up");
        case VehicleSide::noseDown: return QStringLiteral("noseDown");
        case VehicleSide::tailDown: return QStringLiteral("tailDown");
        case VehicleSide::left: return QStringLiteral("left");
        case VehicleSide::right: return QStringLiteral("right");
    }
    return {};
}

SideGlyph::SideGlyph(VehicleSide side, QColor colour, QWidget* parent)
    : QWidget(parent), _side(side), _colour(colour) {
    // The same size as sizeHint() in the header; keep the two equal.
    setFixedSize(64, 44);
}

void SideGlyph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    p.setPen(QPen(_colour, 1.5));
    p.drawLine(QPointF(4, h - 2), QPointF(w - 4, h - 2));

    const double angle = sideAngle(_side);
    const bool flat = _side == VehicleSide::down || _side == VehicleSide::up;
    const double lift = flat ? 9 : 21;
    const bool onItsSide = _side == VehicleSide::left || _side == VehicleSide::right;
    // The origin moves first and the turn follows, so everything drawn afterwards rotates about
    // that point and not about the widget's corner.
    p.translate(w / 2, h - 2 - lift);
    // The painter wants degrees: pi / 2 becomes 90.
    p.rotate(angle * 180 / std::numbers::pi);
    const double bodyHeight = onItsSide ? 26 : 36;
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(-5, -bodyHeight / 2, 10, bodyHeight), 2, 2);
    // With the pen off, the dot and the nose are plain filled shapes without an outline.
    p.setPen(Qt::NoPen);
    p.setBrush(_colour);
    p.drawEllipse(QPointF(0, -9), 2.5, 2.5);
    // The nose points along the x axis before the turn, so it ends up pointing down for noseDown
    // and up for tailDown.
    if (!onItsSide) {
        QPainterPath nose;
        nose.moveTo(5, -4);
        nose.lineTo(12, 0);
        nose.lineTo(5, 4);
        nose.closeSubpath();
        p.drawPath(nose);
    }
}

SideTile::SideTile(VehicleSide side, bool done, bool active, bool rotate, QWidget* parent)
    : QWidget(parent), _done(done), _active(active), _rotate(rotate) {
    setObjectName(QStringLiteral("side-") + vehicleSideName(side));
    // Done wins over active, as it does in status(), so colour and text agree when both flags are
    // set. The colour must be set before the glyph and labels below use it.
    _colour = QColor::fromRgba(done ? kDone : active ? kActive : kIdle);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(2);
    column->addWidget(new SideGlyph(side, _colour, this), 0, Qt::AlignHCenter);
    const QString colourStyle = QStringLiteral("color: %1;").arg(_colour.name());
    auto* label = new QLabel(vehicleSideLabel(side), this);
    label->setObjectName(QStringLiteral("side-label"));
    label->setStyleSheet(colourStyle);
    column->addWidget(label, 0, Qt::AlignHCenter);
    auto* state = new QLabel(status(), this);
    state->setObjectName(QStringLiteral("side-status"));
    state->setStyleSheet(colourStyle);
    QFont small = state->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    state->setFont(small);
    column->addWidget(state, 0, Qt::AlignHCenter);
}

// The rotate flag matters only for an active side that is not done: it chooses between the prompt
// to turn the vehicle and the one to hold it still.
QString SideTile::status() const {
    if (_done) return QStringLiteral("完成");
    if (_active) return _rotate ? QStringLiteral("旋轉") : QStringLiteral("保持不動");
    return QStringLiteral("未完成");
}

void SideTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double border = _active ? 2 : 1;
    p.setPen(QPen(_colour, border));
    p.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so the rectangle shrinks by half the border on each side to
    // keep the line inside the widget: 1 pixel for a border of 2, and 0.5 for a border of 1. The
    // half pixel is why the integer rectangle is converted first.
    p.drawRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), 6, 6);
}

}  // namespace kestrix
