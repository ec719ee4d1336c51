/*
 * Draws a caption above a tinted text box and acts as a button while it has a tap action. Content
 * and action are set separately, but both setters end in applyInteraction because the tooltip
 * depends on the two together. A press sets _pressed, which deepens the tint; the release clears
 * it and runs the action if the pointer is still inside.
 */
#include "telemetry/hud_badge.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "core/status_colors.h"

namespace kestrix {

namespace {

constexpr double kPadLeft = 10;
constexpr double kPadRight = 6;
constexpr double kCaptionGap = 6;
constexpr double kBoxHeight = 28;

}  // namespace

HudBadge::HudBadge(HudBadgeContent content, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), _content(std::move(content)), _onTap(std::move(onTap)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setFixedWidth(std::max(0, _content.width));
    _caption = HudCaption(_content.label, _content.color);
    applyInteraction();
}

void HudBadge::setContent(HudBadgeContent content) {
    if (content == _content) return;
    _content = std::move(content);
    setFixedWidth(std::max(0, _content.width));
    _caption = HudCaption(_content.label, _content.color);
    applyInteraction();
    update();
}

void HudBadge::setOnTap(std::function<void()> onTap) {
    _onTap = std::move(onTap);
    applyInteraction();
}

void HudBadge::applyInteraction() {
    if (_onTap) {
        setCursor(Qt::PointingHandCursor);
        setToolTip(_content.tooltip);
    } else {
        unsetCursor();
        setToolTip(QString());
    }
}

QSize HudBadge::sizeHint() const { return {_content.width, 84}; }

void HudBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A badge narrower than the 16 of padding gets an inner width of 0, not a negative one.
    const double inner = std::max(0.0, width() - kPadLeft - kPadRight);
    // Centres caption, gap and box as one block.
    const double top = (height() - (HudCaption::kHeight + kCaptionGap + kBoxHeight)) / 2;
    _caption.paint(painter, QPointF(kPadLeft, top), inner);

    const QRectF box(kPadLeft, top + HudCaption::kHeight + kCaptionGap, inner, kBoxHeight);
    painter.fillRect(box, status_colors::withOpacity(_content.color, _pressed ? 0.26 : 0.14));
    painter.fillRect(QRectF(box.left(), box.top(), 3, box.height()), _content.color);
    // Set after the edge bar is drawn, so long text is cut at the box's right side and cannot
    // cover the bar.
    painter.setClipRect(box.adjusted(3, 0, 0, 0));
    painter.setFont(hudValueFont(16));
    painter.setPen(_content.color);
    painter.drawText(box.adjusted(9, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     _content.text);
}

void HudBadge::mousePressEvent(QMouseEvent* event) {
    if (!_onTap || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    _pressed = true;
    update();
    event->accept();
}

void HudBadge::mouseReleaseEvent(QMouseEvent* event) {
    if (!_onTap || !_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Qt delivers the release here even when the pointer has left the badge, so the pressed look
    // is cleared before the position is tested.
    _pressed = false;
    update();
    if (rect().contains(event->position().toPoint())) {
        // The action may replace this badge's content or remove the badge; run it last.
        auto action = _onTap;
        // Runs from a copy, since the action may call setOnTap and replace _onTap during the call.
        action();
    }
}

}  // namespace kestrix
