#include "telemetry/ask_ai_button.h"

#include "flight_view/status_colors.h"
#include "telemetry/alert_css.h"
#include "telemetry/alert_icons.h"

namespace kestrix {

using namespace status_colors;

const QString AskAiButton::kAskTooltip = QStringLiteral("詢問 AI 原因與解決方案");
const QString AskAiButton::kNoKeyTooltip = QStringLiteral("尚未設定 Claude API Key，請到「設定」頁輸入");

AskAiButton::AskAiButton(std::function<void()> onAsk, QWidget* parent) : QPushButton(QStringLiteral("AI"), parent) {
    setObjectName(QStringLiteral("askAiButton"));
    const bool available = static_cast<bool>(onAsk);
    const QColor tint = color(available ? kCyan : kMuted);
    setIcon(alertIcon(AlertIcon::sparkle, tint, 14));
    setIconSize(QSize(14, 14));
    setEnabled(available);
    setToolTip(available ? kAskTooltip : kNoKeyTooltip);
    setCursor(available ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                                 " border-radius: 6px; padding: 2px 8px; font-size: 12px; font-weight: bold; }"
                                 "QPushButton:hover { background: %3; }")
                      .arg(cssRgba(tint), cssRgba(withOpacity(tint, 0.6)), cssRgba(withOpacity(tint, 0.12))));
    if (available) connect(this, &QPushButton::clicked, this, [onAsk = std::move(onAsk)] { onAsk(); });
}

}  // namespace kestrix
