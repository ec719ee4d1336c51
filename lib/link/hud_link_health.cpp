#include "link/hud_link_health.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include "core/app_theme.h"
#include "link/link_health_texts.h"

namespace kestrix {

namespace {

constexpr int kCaptionMarkWidth = 10;
constexpr int kCaptionGap = 6;
constexpr int kLineGap = 4;
constexpr int kPadding = 8;

// One head-up item: a short line in the value's colour and the upper-case caption, above the
// value, scaled down (never up) to fit the width.
void paintField(QPainter& painter, const QRect& box, const QString& caption, const QString& value,
                const QColor& color) {
    const TextStyle label = AppTheme::hudLabel();
    const TextStyle valueStyle = AppTheme::hudValue();
    const QFontMetrics labelMetrics(label.font);
    const QFontMetrics valueMetrics(valueStyle.font);
    const int height = labelMetrics.height() + kLineGap + valueMetrics.height();
    const int top = box.top() + (box.height() - height) / 2;
    const int left = box.left() + kPadding;
    const int inner = box.width() - 2 * kPadding;

    const int captionMid = top + labelMetrics.height() / 2;
    painter.fillRect(QRect(left, captionMid - 1, kCaptionMarkWidth, 2), color);
    painter.setFont(label.font);
    painter.setPen(label.color);
    painter.drawText(QRect(left + kCaptionMarkWidth + kCaptionGap, top, inner, labelMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, caption.toUpper());

    const int valueTop = top + labelMetrics.height() + kLineGap;
    const int textWidth = valueMetrics.horizontalAdvance(value);
    painter.save();
    painter.translate(left, valueTop);
    if (textWidth > inner && textWidth > 0) {
        const double scale = static_cast<double>(inner) / textWidth;
        painter.translate(0, valueMetrics.height() * (1.0 - scale) / 2.0);
        painter.scale(scale, scale);
    }
    painter.setFont(valueStyle.font);
    painter.setPen(color);
    painter.drawText(QRect(0, 0, std::max(textWidth, inner), valueMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     value);
    painter.restore();
}

}  // namespace

HudLinkHealth::HudLinkHealth(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("hudLinkHealth"));
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void HudLinkHealth::setReadings(std::optional<double> lossRate, std::optional<std::chrono::microseconds> latency,
                                std::chrono::microseconds latencyThreshold, QString details) {
    _lossRate = lossRate;
    _latency = latency;
    _latencyThreshold = latencyThreshold;
    setToolTip(details);
    update();
}

QString HudLinkHealth::lossText() const { return formatPacketLoss(_lossRate); }
QString HudLinkHealth::latencyText() const { return formatLatency(_latency); }
QColor HudLinkHealth::lossColor() const { return packetLossColor(_lossRate); }
QColor HudLinkHealth::latencyColor() const { return kestrix::latencyColor(_latency, _latencyThreshold); }

QSize HudLinkHealth::sizeHint() const {
    const QFontMetrics labelMetrics(AppTheme::hudLabel().font);
    const QFontMetrics valueMetrics(AppTheme::hudValue().font);
    return {kLossWidth + kLatencyWidth, labelMetrics.height() + kLineGap + valueMetrics.height() + 2 * kPadding};
}

void HudLinkHealth::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintField(painter, QRect(0, 0, kLossWidth, height()), QStringLiteral("遺失率"), lossText(), lossColor());
    paintField(painter, QRect(kLossWidth, 0, kLatencyWidth, height()), QStringLiteral("延遲"), latencyText(),
               latencyColor());
}

}  // namespace kestrix
