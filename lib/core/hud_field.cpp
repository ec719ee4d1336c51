/*
 * Separates measuring from painting: measure() turns the content into caption, lines, font and
 * unscaled row size whenever the content changes, and paintEvent() works out a scale and draws
 * from those. Icon and value form one row that shrinks as a whole, while the caption keeps its
 * size and is clipped to the available width.
 */
#include "core/hud_field.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace kestrix {

namespace {

constexpr double kPadLeft = 12;
constexpr double kPadRight = 8;
constexpr double kCaptionGap = 6;
constexpr double kIconSize = 18;
constexpr double kIconGap = 6;

}  // namespace

HudField::HudField(HudFieldContent content, QWidget* parent) : QWidget(parent), _content(std::move(content)) {
    // Clicks and moves go to what lies beneath, as if the field were not there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    measure();
}

void HudField::setContent(HudFieldContent content) {
    if (content == _content) return;
    _content = std::move(content);
    measure();
    update();
}

QSize HudField::sizeHint() const { return {_content.width, 84}; }

void HudField::measure() {
    setFixedWidth(std::max(0, _content.width));
    _caption = HudCaption(_content.label, _content.valueColor);
    _valueFont = hudValueFont(_content.fontSize.value_or(18));
    _lines = _content.value.split(u'\n');
    const int maxLines = std::max(1, _content.maxLines);
    // Surplus lines are dropped without a mark. At least one is kept, even for a limit of zero or
    // less.
    if (_lines.size() > maxLines) _lines.resize(maxLines);
    const QFontMetricsF metrics(_valueFont);
    _lineHeight = metrics.height();
    double textWidth = 0;
    for (const QString& line : _lines) textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    // The gap belongs to the icon, so a field without one starts its text at the left edge of the
    // row.
    const double iconWidth = _content.icon == StatusIcon::none ? 0 : kIconSize + kIconGap;
    _rowSize = QSizeF(iconWidth + textWidth, std::max(_content.icon == StatusIcon::none ? 0 : kIconSize,
                                                      _lineHeight * static_cast<double>(_lines.size())));
}

void HudField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double available = std::max(0.0, width() - kPadLeft - kPadRight);
    // Keeps 8 pixels free besides caption and gap: a height of 84 leaves 84 - 12 - 6 - 8 = 58 for
    // the row.
    const double availableHeight = std::max(0.0, height() - HudCaption::kHeight - kCaptionGap - 8);
    double scale = 1.0;
    // A field 104 wide has 84 available, so a row of 120 gets the scale 0.7. The height is then
    // tested with that scale applied, and its own scale replaces it only when smaller, so both
    // limits hold.
    if (_rowSize.width() > available && _rowSize.width() > 0) scale = available / _rowSize.width();
    if (_rowSize.height() * scale > availableHeight && _rowSize.height() > 0) {
        scale = availableHeight / _rowSize.height();
    }
    const double rowHeight = _rowSize.height() * scale;
    const double top = (height() - (HudCaption::kHeight + kCaptionGap + rowHeight)) / 2;
    _caption.paint(painter, QPointF(kPadLeft, top), available);

    // Comes after the caption, which must not be scaled. From here on the origin is the row's top
    // left corner and lengths are in unscaled units.
    painter.translate(kPadLeft, top + HudCaption::kHeight + kCaptionGap);
    painter.scale(scale, scale);
    double x = 0;
    if (_content.icon != StatusIcon::none) {
        const QRectF iconBox(0, (_rowSize.height() - kIconSize) / 2, kIconSize, kIconSize);
        paintStatusIcon(painter, _content.icon, iconBox, _content.iconColor.value_or(_content.valueColor));
        x = kIconSize + kIconGap;
    }
    painter.setFont(_valueFont);
    painter.setPen(_content.valueColor);
    // Centres the text block when the icon is taller than it.
    double y = (_rowSize.height() - _lineHeight * static_cast<double>(_lines.size())) / 2;
    for (const QString& line : _lines) {
        painter.drawText(QRectF(x, y, _rowSize.width() - x + 1, _lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, line);
        y += _lineHeight;
    }
}

}  // namespace kestrix
