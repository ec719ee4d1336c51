/*
 * Draws a lamp with a halo, a caption and one line of text in the colour of the content, and sizes
 * the widget so that the text fits. The constructor and setContent both derive the fixed width and
 * the caption from the content, and painting only reads them. A new field that affects either has
 * to be handled in both places. Measuring and drawing use the same hudValueFont, otherwise the
 * width would not match the text.
 */
#include "flight_view/hud_link_status.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "core/status_colors.h"

namespace kestrix {

namespace {

constexpr double kPadLeft = 10;
constexpr double kLampRadius = 4;
constexpr double kLampSlot = 18;
constexpr double kCaptionGap = 6;
constexpr double kTextHeight = 24;

}  // namespace

int HudLinkStatus::widthToShow(const QString& text) {
    const double advance = QFontMetricsF(hudValueFont()).horizontalAdvance(text);
    // Rounded up so that a fraction of a pixel is not lost: an advance of 70.2 gives 10 + 18 +
    // 70.2 + 4 = 102.2, hence 103. The last 4 is the right margin that paintEvent takes off again.
    return static_cast<int>(std::ceil(kPadLeft + kLampSlot + advance + 4));
}

namespace {

// The given width, widened when the text would not fit: a clipped "UDP · 已連線" read as "UDP · E".
int widthFor(const HudLinkStatusContent& content) {
    return std::max(content.width, HudLinkStatus::widthToShow(content.text));
}

}  // namespace

HudLinkStatus::HudLinkStatus(HudLinkStatusContent content, QWidget* parent)
    : QWidget(parent), _content(std::move(content)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setFixedWidth(std::max(0, widthFor(_content)));
    _caption = HudCaption(QStringLiteral("連線"), _content.color);
}

void HudLinkStatus::setContent(HudLinkStatusContent content) {
    // Equal content leaves the layout and the picture untouched.
    if (content == _content) return;
    _content = std::move(content);
    setFixedWidth(std::max(0, widthFor(_content)));
    _caption = HudCaption(QStringLiteral("連線"), _content.color);
    update();
}

QSize HudLinkStatus::sizeHint() const { return {widthFor(_content), 84}; }

void HudLinkStatus::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double blockHeight = HudCaption::kHeight + kCaptionGap + kTextHeight;
    const double top = (height() - blockHeight) / 2;

    const QPointF lamp(kPadLeft + kLampRadius, top + blockHeight / 2);
    // The glow reaches 10 pixels from a centre at x = 14, so it spans 4 to 24 and ends before the
    // text at 28.
    QRadialGradient glow(lamp, kLampRadius * 2.5);
    glow.setColorAt(0.0, status_colors::withOpacity(_content.color, 0.55));
    glow.setColorAt(1.0, status_colors::withOpacity(_content.color, 0.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(lamp, kLampRadius * 2.5, kLampRadius * 2.5);
    painter.setBrush(_content.color);
    painter.drawEllipse(lamp, kLampRadius, kLampRadius);

    const double left = kPadLeft + kLampSlot;
    const double inner = std::max(0.0, width() - left - 4);
    _caption.paint(painter, QPointF(left, top), inner);
    const QRectF textBox(left, top + HudCaption::kHeight + kCaptionGap, inner, kTextHeight);
    // Set after the caption is painted, so it cuts only the link text.
    painter.setClipRect(textBox);
    painter.setFont(hudValueFont());
    painter.setPen(_content.color);
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, _content.text);
}

}  // namespace kestrix
