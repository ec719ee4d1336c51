/*
 * Draws a gain's scale around its value and turns arrow presses, drags and label taps into picks.
 * The widget keeps the value it was given plus a drag offset in pixels, and scale() derives ticks,
 * labels and centre from these two, so painting, tapping and the end of a drag agree on positions.
 * A pick goes through pick() to the callback and leaves _value alone; the ruler moves to the new
 * value only when the owner calls setValue(). Without a callback no gesture picks anything.
 */
#include "tuning/ruler/tuning_ruler.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace kestrix {

namespace {

const QColor kBorder(0x58, 0x58, 0x58);
const QColor kBox(0x33, 0x33, 0x33);
const QColor kBright(0xE6, 0xE6, 0xE6);
const QColor kDim(0x9A, 0x9A, 0x9A);
const QColor kDisabledArrow(0x44, 0x44, 0x44);

constexpr double kLabelWidth = 52;
constexpr double kLabelHeight = 22;
constexpr double kLabelTop = 24;
constexpr double kBoxWidth = 64;
constexpr double kBoxHeight = 24;
constexpr double kBoxTop = 22;
constexpr double kBoxTextPad = 3;

void drawChevron(QPainter& painter, const QRectF& area, bool pointsLeft, const QColor& color) {
    // An 18 px chevron centred in the arrow.
    const QPointF c = area.center();
    const double dx = pointsLeft ? 3.5 : -3.5;
    QPen pen(color, 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    const QPointF points[] = {{c.x() + dx, c.y() - 6}, {c.x() - dx, c.y()}, {c.x() + dx, c.y() + 6}};
    painter.drawPolyline(points, 3);
}

}  // namespace

TuningRuler::TuningRuler(TuningGain gain, double value, OnChanged onChanged, std::optional<QString> unit,
                         std::optional<QColor> highlight, QWidget* parent)
    : QWidget(parent),
      _gain(std::move(gain)),
      _value(value),
      _onChanged(std::move(onChanged)),
      _unit(std::move(unit)),
      _highlight(std::move(highlight)) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Escape reaches keyPressEvent() only with focus, which a click gives.
    setFocusPolicy(Qt::ClickFocus);
}

void TuningRuler::setValue(double value) {
    if (value == _value) return;
    // The offset of a drag under way is kept, so the scale's centre shifts with the new value.
    _value = value;
    update();
}

void TuningRuler::setOnChanged(OnChanged onChanged) {
    _onChanged = std::move(onChanged);
    if (!_onChanged) cancelDrag();
    update();
}

void TuningRuler::setHighlight(std::optional<QColor> highlight) {
    if (highlight == _highlight) return;
    _highlight = highlight;
    update();
}

// A 360 px wide ruler leaves 316 px between the arrows; a very narrow one gives 0, not a negative
// width.
double TuningRuler::scaleWidth() const { return std::max(0, width() - 2 * kArrowWidth); }

QRectF TuningRuler::scaleRect() const { return {double(kArrowWidth), 0, scaleWidth(), double(kHeight)}; }

TuningRulerScale TuningRuler::scale() const { return tuningRulerScale(_gain, _value, _dragOffset, scaleWidth()); }

QString TuningRuler::valueText() const {
    // During a drag this is what a release would pick; at rest the value is used as given, without
    // snapping, even if it lies off the grid.
    const double shown = _dragOffset != 0 ? tuningRulerSnap(_gain, scale().centre) : _value;
    QString text = tuningGainText(_gain, shown);
    if (_unit) text += QLatin1Char(' ') + *_unit;
    return text;
}

std::optional<double> TuningRuler::arrowTarget(int direction) const {
    if (!isRulerEnabled()) return std::nullopt;
    return _gain.stepped(direction, _value);
}

void TuningRuler::pick(double value) {
    if (isRulerEnabled() && _gain.accepts(value)) _onChanged(value);
}

void TuningRuler::dragBy(double dx) {
    if (!isRulerEnabled()) return;
    // Dragging right lowers the centre: with 10.4 px per step, 20.8 px to the right take two steps
    // off.
    _dragOffset += dx;
    update();
}

void TuningRuler::endDrag() {
    if (!isRulerEnabled()) return;
    // Read before the offset is cleared, since scale() depends on it.
    const double picked = tuningRulerSnap(_gain, scale().centre);
    // Cleared before pick(), whose callback may set a new value; a leftover offset would shift the
    // scale away from it.
    _dragOffset = 0;
    update();
    // A drag that ends on the old value reports nothing; the tolerance of a thousandth of a step
    // absorbs rounding, 0.00001 for a step of 0.01.
    if (std::abs(picked - _value) > _gain.step / 1000) pick(picked);
}

void TuningRuler::cancelDrag() {
    _dragOffset = 0;
    update();
}

void TuningRuler::pressArrow(int direction) {
    if (auto target = arrowTarget(direction)) pick(*target);
}

bool TuningRuler::tapLabelAt(double scaleX) {
    if (!isRulerEnabled() || _dragOffset != 0) return false;
    for (const TuningRulerLabel& label : scale().labels) {
        // Neighbouring labels are at least 52 px apart, the width of these boxes, so the boxes may
        // touch but do not overlap.
        if (scaleX >= label.x - kLabelWidth / 2 && scaleX <= label.x + kLabelWidth / 2) {
            if (!label.inRange) return false;
            pick(label.value);
            return true;
        }
    }
    return false;
}

void TuningRuler::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isRulerEnabled()) return;
    const QPointF p = event->position();
    if (p.x() < kArrowWidth) {
        // _pressPoint is not set for an arrow, so the moves and the release that follow do
        // nothing.
        pressArrow(-1);
    } else if (p.x() >= width() - kArrowWidth) {
        pressArrow(+1);
    } else {
        _pressPoint = p;
        _dragging = false;
    }
}

void TuningRuler::mouseMoveEvent(QMouseEvent* event) {
    if (!_pressPoint) return;
    const double dx = event->position().x() - _pressPoint->x();
    // Below the threshold the press point stays put, so slow moves add up and a shaky click still
    // counts as a tap.
    if (!_dragging && std::abs(dx) < QApplication::startDragDistance()) return;
    _dragging = true;
    dragBy(dx);
    // Each move passes on only the distance since the last one: with a threshold of 10, moving
    // from 100 to 112 and then to 115 drags by 12 and by 3.
    _pressPoint = QPointF(event->position().x(), _pressPoint->y());
}

void TuningRuler::mouseReleaseEvent(QMouseEvent* event) {
    if (!_pressPoint) return;
    const bool dragged = _dragging;
    const QPointF press = *_pressPoint;
    _pressPoint.reset();
    _dragging = false;
    if (dragged) {
        endDrag();
    } else if (event->position().y() >= kLabelTop && event->position().y() <= kLabelTop + kLabelHeight) {
        tapLabelAt(press.x() - kArrowWidth);
    }
}

void TuningRuler::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && (_dragging || _dragOffset != 0)) {
        // With the press point gone, the mouse release that follows picks nothing.
        _pressPoint.reset();
        _dragging = false;
        cancelDrag();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TuningRuler::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(kBorder, 1));
    painter.drawRoundedRect(outline, 4, 4);

    drawChevron(painter, QRectF(0, 0, kArrowWidth, kHeight), true, arrowTarget(-1) ? kBright : kDisabledArrow);
    drawChevron(painter, QRectF(width() - kArrowWidth, 0, kArrowWidth, kHeight), false,
                arrowTarget(+1) ? kBright : kDisabledArrow);

    const QRectF area = scaleRect();
    painter.save();
    painter.setClipRect(area);
    // From here x counts from the scale's left edge, as in the ticks, the labels and tapLabelAt().
    painter.translate(area.left(), 0);
    const TuningRulerScale current = scale();
    const double half = area.width() / 2;
    QColor dimTick = kDim;
    dimTick.setAlphaF(0.6F);
    for (const TuningRulerTick& tick : current.ticks) {
        painter.setPen(QPen(tick.inRange ? kBright : dimTick, 1));
        painter.drawLine(QPointF(tick.x, tick.major ? 6 : 10), QPointF(tick.x, 18));
    }
    QFont labelFont = font();
    labelFont.setPixelSize(11);
    painter.setFont(labelFont);
    for (const TuningRulerLabel& label : current.labels) {
        painter.setPen(label.inRange && isRulerEnabled() ? kBright : kDim);
        painter.drawText(QRectF(label.x - kLabelWidth / 2, kLabelTop, kLabelWidth, kLabelHeight), Qt::AlignCenter,
                         label.text);
    }
    painter.setPen(QPen(kBright, 1));
    const QPointF caret[] = {{half - 6, 22}, {half, 14}, {half + 6, 22}};
    painter.drawPolyline(caret, 3);

    const QRectF box(half - kBoxWidth / 2, kBoxTop, kBoxWidth, kBoxHeight);
    painter.setBrush(kBox);
    if (_highlight) {
        painter.setPen(QPen(*_highlight, 2));
    } else {
        painter.setPen(QPen(kBright, 1));
    }
    painter.drawRoundedRect(box, 2, 2);
    painter.setBrush(Qt::NoBrush);

    const QString text = valueText();
    const double room = kBoxWidth - 2 * kBoxTextPad;
    // 11.5 px, shrunk until the text fits.
    QFont fitted = font();
    fitted.setWeight(QFont::DemiBold);
    double pixel = 11.5;
    // Pixels to points: at 96 dpi, 11.5 px are 11.5 * 72 / 96 = 8.625 pt.
    fitted.setPointSizeF(pixel * 72.0 / std::max(1.0, double(logicalDpiY())));
    // Shrinking ends at 5 px, even if the text is still too wide then.
    while (pixel > 5 && QFontMetricsF(fitted).horizontalAdvance(text) > room) {
        pixel -= 0.5;
        fitted.setPointSizeF(pixel * 72.0 / std::max(1.0, double(logicalDpiY())));
    }
    painter.setFont(fitted);
    painter.setPen(kBright);
    painter.drawText(box.adjusted(kBoxTextPad, 0, -kBoxTextPad, 0), Qt::AlignCenter, text);
    painter.restore();
}

}  // namespace kestrix
