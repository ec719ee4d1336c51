/*
 * Draws a rounded, half-transparent panel with padded text and tells the layout how much room that
 * text needs. The size queries and paintEvent() share the same font, paddings and word wrapping,
 * so a change to one of these must reach both or the text no longer fits its box. setText() is the
 * one way to change the message later, and it triggers both a new layout pass and a repaint.
 */
#include "mission/mission_hint_banner.h"

#include <QFontMetrics>
#include <QPainter>

#include "core/color_opacity.h"

namespace kestrix {

namespace {

constexpr int kSidePadding = 16;
constexpr int kVerticalPadding = 10;
constexpr qreal kRadius = 6.0;
constexpr QRgb kBackground = 0xFF10131A;
constexpr QRgb kAccentYellow = 0xFFFFE000;

// Measured as drawn, so the taller lines of the Chinese fallback face count.
QRect textBounds(const QFontMetrics& metrics, int width, const QString& text, int flags) {
    // The height of 1 << 20 leaves the text unbounded downwards; max() keeps the width positive
    // when the paddings use up all the room.
    return metrics.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), flags, text);
}

}  // namespace

MissionHintBanner::MissionHintBanner(QString text, QWidget* parent)
    : QWidget(parent), _text(std::move(text)) {
    setObjectName(QStringLiteral("mission-hint-banner"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    QFont body = font();
    body.setPixelSize(14);
    setFont(body);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void MissionHintBanner::setText(const QString& text) {
    // An unchanged text costs no layout pass.
    if (text == _text) return;
    _text = text;
    updateGeometry();
    update();
}

QSize MissionHintBanner::sizeHint() const {
    // One line, as wide as the text; the owner narrows it when there is less room.
    const QRect line = textBounds(QFontMetrics(font()), 1 << 20, _text, 0);
    return {line.width() + 2 * kSidePadding, line.height() + 2 * kVerticalPadding};
}

QSize MissionHintBanner::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    // Room for one average character, so a layout may squeeze the banner far below its one-line
    // width.
    return {2 * kSidePadding + metrics.averageCharWidth(), metrics.height() + 2 * kVerticalPadding};
}

int MissionHintBanner::heightForWidth(int width) const {
    const QFontMetrics metrics(font());
    // A width of 232 leaves 232 - 2 * 16 = 200 pixels for the text.
    return textBounds(metrics, width - 2 * kSidePadding, _text, Qt::TextWordWrap).height() +
           2 * kVerticalPadding;
}

void MissionHintBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1 px border sits on the pixel grid inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(withOpacity(kAccentYellow, 0.8), 1.0));
    painter.setBrush(withOpacity(kBackground, 0.7));
    painter.drawRoundedRect(box, kRadius, kRadius);
    painter.setPen(Qt::white);
    painter.setFont(font());
    const QRect textArea = rect().adjusted(kSidePadding, kVerticalPadding, -kSidePadding, -kVerticalPadding);
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, _text);
}

}  // namespace kestrix
