/*
 * Draws a small outlined button with an icon and the label "AI", and runs the given action on a
 * click. Size and look live in static functions that take the font and the state as arguments, so
 * a list can paint the same button without a widget. The widget's sizeHint() and paintEvent()
 * forward to them, which keeps both uses identical.
 */
#include "telemetry/ask_ai_button.h"

#include <QFontMetrics>
#include <QPainter>

#include "core/status_colors.h"
#include "telemetry/alert_icons.h"
#include "telemetry/alert_text.h"

namespace kestrix {

using namespace status_colors;

namespace {

constexpr int kIcon = 14;
constexpr int kPadX = 8;
constexpr int kGap = 4;
constexpr int kHeight = 24;
const QString kLabel = QStringLiteral("AI");

QFont labelFont(const QFont& base) { return sizedFont(base, 12, true); }

}  // namespace

const QString AskAiButton::kAskTooltip = QStringLiteral("詢問 AI 原因與解決方案");
const QString AskAiButton::kNoKeyTooltip = QStringLiteral("尚未設定 Claude API Key，請到「設定」頁輸入");

AskAiButton::AskAiButton(std::function<void()> onAsk, QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("askAiButton"));
    setText(kLabel);
    // Tested before the function is moved into the click handler below, since a moved-from
    // std::function can no longer be relied on for this.
    const bool available = static_cast<bool>(onAsk);
    setEnabled(available);
    setToolTip(available ? kAskTooltip : kNoKeyTooltip);
    setCursor(available ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Requests a repaint when the pointer enters or leaves, which keeps the hover fill in
    // paintEvent() current.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (available) connect(this, &QAbstractButton::clicked, this, [onAsk = std::move(onAsk)] { onAsk(); });
}

QSize AskAiButton::sizeHint() const { return paintedSize(font()); }

QSize AskAiButton::paintedSize(const QFont& base) {
    // A label 12 px wide gives 8 + 14 + 4 + 12 + 8 = 46.
    return {kPadX + kIcon + kGap + QFontMetrics(labelFont(base)).horizontalAdvance(kLabel) + kPadX, kHeight};
}

void AskAiButton::paint(QPainter& painter, const QRectF& box, const QFont& base, bool enabled, bool hovered) {
    const QColor tint = color(enabled ? kCyan : kMuted);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withOpacity(tint, 0.6), 1));
    painter.setBrush(hovered && enabled ? withOpacity(tint, 0.12) : QColor(Qt::transparent));
    // A 1 px pen is centred on its path. The half-pixel inset keeps the outline inside the box:
    // for a height of 24 the top stroke covers 0 to 1 and the bottom one 23 to 24.
    const QRectF frame = box.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(frame, 6, 6);
    const QRectF icon(box.left() + kPadX, box.center().y() - kIcon / 2.0, kIcon, kIcon);
    paintAlertIcon(painter, AlertIcon::sparkle, icon, tint);
    painter.setFont(labelFont(base));
    painter.setPen(tint);
    // The rectangle reaches past the box on the right, which does not shift the text because it is
    // left-aligned.
    painter.drawText(QRectF(icon.right() + kGap, box.top(), box.width(), box.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, kLabel);
    painter.restore();
}

void AskAiButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), font(), isEnabled(), underMouse());
}

}  // namespace kestrix
