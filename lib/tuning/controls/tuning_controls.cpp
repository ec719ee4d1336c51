/*
 * Hand-painted widgets shared by the tuning screens: a warning strip, a grey button and a radio
 * mark. Each paints itself from a few fixed colours, and the button and radio label also compute
 * their own size hints, which have to agree with the offsets used when painting. The button's
 * stored action is its single source of state, deciding whether it is enabled, how it looks and
 * what a click does.
 */
#include "tuning/controls/tuning_controls.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "core/color_opacity.h"

namespace kestrix {

namespace {

constexpr QRgb kAmber = 0xFFFFB300;
constexpr QRgb kGrey = 0xFF585858;
constexpr QRgb kLight = 0xFFE6E6E6;
constexpr QRgb kBlue = 0xFF1E9BE9;
constexpr int kIconSize = 18;
constexpr double kFadedOpacity = 0.45;

// A warning triangle with an exclamation mark, as the outlined Material icon draws it.
void paintWarning(QPainter& painter, const QRectF& box, const QColor& color) {
    // The icon is drawn in the largest centred square of the box, with all positions as fractions
    // of its side. At a side of 18 the apex lies at x 9, y 1.44 and the pen is 1.62 wide.
    const double s = std::min(box.width(), box.height());
    const QPointF o(box.center().x() - s / 2, box.center().y() - s / 2);
    QPainterPath triangle;
    triangle.moveTo(o + QPointF(s * 0.5, s * 0.08));
    triangle.lineTo(o + QPointF(s * 0.96, s * 0.9));
    triangle.lineTo(o + QPointF(s * 0.04, s * 0.9));
    triangle.closeSubpath();
    painter.setPen(QPen(color, s * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(triangle);
    painter.drawLine(o + QPointF(s * 0.5, s * 0.38), o + QPointF(s * 0.5, s * 0.62));
    // The round cap turns this single point into a dot as wide as the pen.
    painter.drawPoint(o + QPointF(s * 0.5, s * 0.76));
}

class WarningIcon final : public QWidget {
  public:
    explicit WarningIcon(QWidget* parent) : QWidget(parent) { setFixedSize(kIconSize, kIconSize); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintWarning(painter, rect(), QColor::fromRgba(kAmber));
    }
};

}  // namespace

TuningNotice::TuningNotice(const QString& text, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    row->addWidget(new WarningIcon(this), 0, Qt::AlignTop);
    auto* label = new QLabel(text, this);
    // text() finds the label by this object name and uses the result unchecked, so the two strings
    // must stay the same.
    label->setObjectName(QStringLiteral("text"));
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(kAmber));
    label->setPalette(palette);
    row->addWidget(label, 1);
}

QString TuningNotice::text() const { return findChild<QLabel*>(QStringLiteral("text"))->text(); }

void TuningNotice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The translucent fill lets the background behind the strip show through; the child icon and
    // label paint on top of it.
    painter.setBrush(withOpacity(kAmber, 0.15));
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
}

TuningGreyButton::TuningGreyButton(const QString& label, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent) {
    setText(label);
    QFont small = font();
    small.setPointSizeF(11.5);
    setFont(small);
    setCursor(Qt::PointingHandCursor);
    // Connected once and reading _action at the time of the click, so setAction() can swap the
    // action without reconnecting.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (_action) _action();
    });
    // Goes through the setter so that the enabled state matches the action from the start.
    setAction(std::move(action));
}

void TuningGreyButton::setAction(std::function<void()> action) {
    _action = std::move(action);
    // Disabling is what makes Qt ignore presses and keys; the faded look is painted separately
    // from the same _action.
    setEnabled(static_cast<bool>(_action));
    update();
}

QSize TuningGreyButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // Leaves 12 pixels on each side of the text and 6 above and below. It depends on the text, so
    // whoever changes the label should also call updateGeometry().
    return {metrics.horizontalAdvance(text()) + 24, metrics.height() + 12};
}

void TuningGreyButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity is set before anything is drawn, so it fades the fill and the label alike.
    if (!_action) painter.setOpacity(kFadedOpacity);
    QColor fill = QColor::fromRgba(kGrey);
    if (_action && isDown()) fill = fill.darker(120);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 5, 5);
    painter.setPen(QColor::fromRgba(kLight));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

TuningRadioLabel::TuningRadioLabel(const QString& label, bool selected, QWidget* parent) : QRadioButton(label, parent) {
    // Exclusive, so accessibility reports a radio button in a group; the owner's state decides
    // which one is selected and builds the labels anew.
    setAutoExclusive(true);
    setChecked(selected);
    setFocusPolicy(Qt::NoFocus);
    // Mouse events pass to the widget underneath, and with no focus the keyboard cannot toggle the
    // mark either, so it keeps showing the owner's choice.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize TuningRadioLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    // The icon size plus 6 is the text offset used in paintEvent(); change both together or the
    // label will be cut off.
    return {kIconSize + 6 + metrics.horizontalAdvance(text()) + 2, std::max(kIconSize, metrics.height()) + 4};
}

void TuningRadioLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The circle is inset by one pixel so its 1.6 wide outline is not clipped. At a height of 22
    // it starts at y 3 and is 16 across.
    const QRectF mark(1, (height() - kIconSize) / 2.0 + 1, kIconSize - 2, kIconSize - 2);
    painter.setPen(QPen(Qt::white, 1.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(mark);
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(kBlue));
        // The radii are 0.27 of the circle's width, about 4.3 pixels of 16, which leaves a clear
        // ring around the dot.
        painter.drawEllipse(mark.center(), mark.width() * 0.27, mark.height() * 0.27);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRectF(kIconSize + 6, 0, width() - kIconSize - 6, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}

}  // namespace kestrix
