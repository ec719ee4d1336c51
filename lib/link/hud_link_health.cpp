/*
 * Turns a loss and a latency reading into the label, text, colour and width of two fields laid out
 * side by side, rebuilding both contents on each update.
 */
#include "link/hud_link_health.h"

#include <QHBoxLayout>

#include "core/hud_field.h"
#include "link/link_health_texts.h"

namespace kestrix {

namespace {

HudFieldContent lossContent(std::optional<double> lossRate) {
    HudFieldContent content;
    content.label = QStringLiteral("遺失率");
    content.value = formatPacketLoss(lossRate);
    content.valueColor = packetLossColor(lossRate);
    content.width = HudLinkHealth::kLossWidth;
    return content;
}

HudFieldContent latencyContent(std::optional<std::chrono::microseconds> latency,
                               std::chrono::microseconds threshold) {
    HudFieldContent content;
    content.label = QStringLiteral("延遲");
    content.value = formatLatency(latency);
    content.valueColor = latencyColor(latency, threshold);
    content.width = HudLinkHealth::kLatencyWidth;
    return content;
}

}  // namespace

// Both fields start without a reading and so show a dash in grey-blue; the 250 ms threshold plays
// no part until a latency arrives, because a missing value gets its colour before the threshold is
// compared.
HudLinkHealth::HudLinkHealth(QWidget* parent)
    : QWidget(parent),
      _loss(new HudField(lossContent(std::nullopt), this)),
      _latency(new HudField(latencyContent(std::nullopt, std::chrono::milliseconds(250)), this)) {
    setObjectName(QStringLiteral("hudLinkHealth"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(_loss);
    row->addWidget(_latency);
}

// The threshold must belong to the link that gave the latency: 600 ms is amber against 1000 ms but
// red against 250 ms.
void HudLinkHealth::setReadings(std::optional<double> lossRate,
                                std::optional<std::chrono::microseconds> latency,
                                std::chrono::microseconds latencyThreshold, QString details) {
    _loss->setContent(lossContent(lossRate));
    _latency->setContent(latencyContent(latency, latencyThreshold));
    setToolTip(details);
}

}  // namespace kestrix
