/*
 * Paints four toggle controls over FieldScope and turns clicks on them into edits. A left click
 * released inside an enabled control ends in edit() with a value; no click handler changes the
 * control's own state. ConfigCheckField reads its tick from the field, ConfigLimitCheck may have
 * it set by its creator, and the radio option and the switch show the flag they were given until
 * takeOver() copies a newer one. The constructors call start() as their last step, once the
 * members are set. The two check boxes share paintBox(), and disabled controls are painted at half
 * opacity.
 */
#include "vehicle_setup/controls/config_toggle_fields.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "vehicle_setup/core/setup_colors.h"

namespace kestrix {

namespace {

// Shared by the ticked box, the dot of a chosen radio option and the track of a switch that is on.
const QColor kTick = QColor::fromRgba(setup_colors::kWriting);
// Outlines boxes and rings that show no mark, and colours the label of a disabled control.
const QColor kGrey = QColor::fromRgba(setup_colors::kMuted);

// The square of a check box: the mark's colour at 2 units, or grey at 1; blue when ticked.
void paintBox(QPainter& p, QRectF box, bool checked, FieldMark mark, bool enabled) {
    // An invalid colour means there is no mark to show, which is what picks the thin grey outline
    // below.
    const QColor markColor = setup_colors::markColor(mark);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(enabled ? 1.0 : 0.5);
    if (checked) {
        p.setPen(Qt::NoPen);
        // The fill has no pen because the outline is drawn last, so a mark's frame also shows
        // around a ticked box.
        p.setBrush(kTick);
        p.drawRoundedRect(box, 3, 3);
        QPen tick(Qt::white, 2);
        p.setPen(tick);
        // The corners are fractions of the box, so the tick scales with it. For an 18-unit box at
        // (2, 2) they fall near (6, 11), (9.6, 15.5) and (16.4, 6.5).
        const QPointF a(box.left() + box.width() * 0.22, box.center().y());
        const QPointF b(box.left() + box.width() * 0.42, box.bottom() - box.height() * 0.25);
        const QPointF c(box.right() - box.width() * 0.2, box.top() + box.height() * 0.25);
        p.drawPolyline(QPolygonF{a, b, c});
    }
    // With the blue brush still set, the outline would fill the box again and cover the tick.
    p.setBrush(Qt::NoBrush);
    p.setPen(markColor.isValid() ? QPen(markColor, 2) : QPen(kGrey, 1));
    p.drawRoundedRect(box, 3, 3);
    // Callers may go on painting with the same painter, as ConfigLimitCheck does with its label,
    // so the fading must end here.
    p.setOpacity(1.0);
}

// Qt sends the release to the widget that took the press, even when the pointer has since left it.
// Checking the position lets the user cancel a click by dragging off the control.
bool isLeftClickInside(QWidget* widget, QMouseEvent* event) {
    return event->button() == Qt::LeftButton && widget->rect().contains(event->position().toPoint());
}

}  // namespace

ConfigCheckField::ConfigCheckField(VehicleConfigBloc* bloc, EditableField field, QWidget* parent)
    : FieldScope(bloc, std::move(field), true, parent) {
    setFixedSize(22, 22);
    setCursor(Qt::PointingHandCursor);
    start();
}

void ConfigCheckField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The inset of 2 leaves an 18-unit box in the 22-unit widget, with room for the half of a
    // 2-unit outline that falls outside it.
    paintBox(p, QRectF(rect()).adjusted(2, 2, -2, -2), isChecked(), mark(), effectiveEnabled());
}

void ConfigCheckField::mouseReleaseEvent(QMouseEvent* event) {
    if (!effectiveEnabled() || !isLeftClickInside(this, event)) return;
    // Asks the field which value stands for the opposite state; the tick itself follows
    // field().checked().
    edit(field().valueForChecked(!isChecked()));
}

ConfigLimitCheck::ConfigLimitCheck(VehicleConfigBloc* bloc, EditableField field, QString label, double onValue,
                                   double offValue, std::optional<bool> checked, double scale, QWidget* parent)
    : FieldScope(bloc, std::move(field), true, parent),
      _label(std::move(label)),
      _on(onValue),
      _off(offValue),
      _checked(checked),
      _scale(scale) {
    setCursor(Qt::PointingHandCursor);
    start();
}

// The cast needs `fresh` to be of this same class; sameShape() in panel_refresh.cpp compares the
// classes before a field is adopted.
void ConfigLimitCheck::takeOver(const FieldScope& fresh) {
    const auto& f = static_cast<const ConfigLimitCheck&>(fresh);
    _label = f._label;
    _on = f._on;
    _off = f._off;
    _checked = f._checked;
    _scale = f._scale;
    // The label and the scale both feed sizeHint(), so the layout has to ask for it again.
    updateGeometry();
}

// A state given by the creator wins over the field: false stays unticked at a value of 5. Without
// one, any value above 0 is ticked, while 0, a negative or a missing value is not.
bool ConfigLimitCheck::isChecked() const { return _checked.value_or(field().value.value_or(0.0) > 0); }

QSize ConfigLimitCheck::sizeHint() const {
    // Reserves 22 units for the 18-unit box that paintEvent() draws, so its outline has a margin
    // at any scale. At scale 1.5 that is 33 for a box of 27.
    const int box = static_cast<int>(22 * _scale);
    return {box + 8 + fontMetrics().horizontalAdvance(_label), std::max(box, fontMetrics().height())};
}

void ConfigLimitCheck::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double side = 18 * _scale;
    // Centred vertically: in a widget 30 high at scale 1 the box starts at y = 6.
    const QRectF box(2, (height() - side) / 2, side, side);
    paintBox(p, box, isChecked(), mark(), effectiveEnabled());
    const QRect text(static_cast<int>(box.right() + 8), 0, width() - static_cast<int>(box.right() + 8), height());
    // The box fades through opacity, but the label is drawn opaque and turns grey instead.
    p.setPen(effectiveEnabled() ? palette().color(QPalette::WindowText) : kGrey);
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(_label, Qt::ElideRight, text.width()));
}

void ConfigLimitCheck::mouseReleaseEvent(QMouseEvent* event) {
    if (!effectiveEnabled() || !isLeftClickInside(this, event)) return;
    edit(isChecked() ? _off : _on);
}

ConfigRadioOption::ConfigRadioOption(VehicleConfigBloc* bloc, EditableField field, QString label, double value,
                                     bool selected, double scale, QWidget* parent)
    : FieldScope(bloc, std::move(field), true, parent),
      _label(std::move(label)),
      _value(value),
      _selected(selected),
      _scale(scale) {
    setCursor(Qt::PointingHandCursor);
    start();
}

void ConfigRadioOption::takeOver(const FieldScope& fresh) {
    const auto& f = static_cast<const ConfigRadioOption&>(fresh);
    _label = f._label;
    _value = f._value;
    _selected = f._selected;
    _scale = f._scale;
    updateGeometry();
}

QSize ConfigRadioOption::sizeHint() const {
    const int ring = static_cast<int>(20 * _scale);
    // The extra 4 units of height keep stacked options apart.
    return {ring + 8 + fontMetrics().horizontalAdvance(_label), std::max(ring, fontMetrics().height()) + 4};
}

void ConfigRadioOption::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(effectiveEnabled() ? 1.0 : 0.5);
    const double side = 18 * _scale;
    const QRectF ring(2, (height() - side) / 2, side, side);
    const QColor markColor = setup_colors::markColor(mark());
    // Options over the same field share its mark, so just the selected one takes the mark's
    // colour; the others stay grey.
    p.setPen(_selected && markColor.isValid() ? QPen(markColor, 2) : QPen(kGrey, 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);
    if (_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(kTick);
        // The dot has half the ring's radius: 4.5 against 9 at scale 1.
        p.drawEllipse(ring.center(), side * 0.25, side * 0.25);
    }
    p.setOpacity(1.0);
    p.setPen(effectiveEnabled() ? palette().color(QPalette::WindowText) : kGrey);
    const QRect text(static_cast<int>(ring.right() + 8), 0, width() - static_cast<int>(ring.right() + 8), height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(_label, Qt::ElideRight, text.width()));
}

void ConfigRadioOption::mouseReleaseEvent(QMouseEvent* event) {
    // Clicking the selected option does nothing, so a choice is left by picking another option and
    // is not written twice.
    if (!effectiveEnabled() || _selected || !isLeftClickInside(this, event)) return;
    edit(_value);
}

ConfigSwitchField::ConfigSwitchField(VehicleConfigBloc* bloc, EditableField field, bool on, double onValue,
                                     double offValue, QWidget* parent)
    : FieldScope(bloc, std::move(field), true, parent), _on(on), _onValue(onValue), _offValue(offValue) {
    setFixedSize(48, 28);
    setCursor(Qt::PointingHandCursor);
    start();
}

// No updateGeometry() here, since the size is fixed and does not depend on the copied values.
void ConfigSwitchField::takeOver(const FieldScope& fresh) {
    const auto& f = static_cast<const ConfigSwitchField&>(fresh);
    _on = f._on;
    _onValue = f._onValue;
    _offValue = f._offValue;
}

void ConfigSwitchField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(effectiveEnabled() ? 1.0 : 0.5);
    // In the 48 × 28 widget this gives a track of 40 × 16 that starts at (4, 6).
    const QRectF track = QRectF(rect()).adjusted(4, 6, -4, -6);
    p.setPen(Qt::NoPen);
    p.setBrush(_on ? kTick : QColor(0x4a, 0x55, 0x66));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob is 2 units larger in radius than the track's end and reaches 2 units past it. With
    // a track from 4 to 44 the radius is 10 and the centre sits at x = 36 when on, 12 when off.
    const double r = track.height() / 2 + 2;
    const QPointF knob(_on ? track.right() - r + 2 : track.left() + r - 2, track.center().y());
    p.setBrush(Qt::white);
    p.drawEllipse(knob, r, r);
    // The mark's frame is drawn at full opacity, so it stays clear on a disabled switch. Its
    // corner radius of 13 is half its height of 26, which makes the ends round.
    if (const QColor markColor = setup_colors::markColor(mark()); markColor.isValid()) {
        p.setOpacity(1.0);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(markColor, 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 13, 13);
    }
}

void ConfigSwitchField::mouseReleaseEvent(QMouseEvent* event) {
    if (!effectiveEnabled() || !isLeftClickInside(this, event)) return;
    // Sends the value of the opposite state; `_on` keeps its old value until takeOver().
    edit(_on ? _offValue : _onValue);
}

}  // namespace kestrix
