/*
 * Shows active failsafe reasons as a strip with one row per vehicle and a chip per reason.
 * setVehicles filters the flags of each vehicle and rebuilds the row widgets only when the
 * resulting list differs from the one on screen. Each row computes its chip layout in place, which
 * serves both the height query and the painting, so the height reserved and the chips drawn agree.
 */
#include "telemetry/failsafe_banner.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/status_colors.h"
#include "core/status_icon.h"
#include "telemetry/alert_icons.h"
#include "telemetry/alert_text.h"
#include "telemetry/failsafe_icon.h"

namespace kestrix {

using namespace status_colors;

namespace {

constexpr double kIcon = 20;
constexpr double kIconGap = 8;
constexpr double kChipHeight = 24;
constexpr double kChipIcon = 14;
constexpr double kChipPad = 8;
constexpr double kChipGap = 6;
constexpr double kRunGap = 4;

QFont titleFont(const QFont& base) { return sizedFont(base, 14, true); }

QFont chipFont(const QFont& base) { return sizedFont(base, 12, false); }

}  // namespace

std::vector<FailsafeReason> bannerFailsafeReasons(std::uint32_t failsafeFlags) {
    std::vector<FailsafeReason> reasons = failsafeReasonsFromFlags(failsafeFlags);
    // The order of the remaining reasons is kept. A vehicle whose only reason is RC loss ends with
    // an empty list and so gets no row.
    std::erase(reasons, FailsafeReason::rc);
    return reasons;
}

FailsafeBannerRow::FailsafeBannerRow(int systemId, std::vector<FailsafeReason> reasons, QWidget* parent)
    : QWidget(parent), _systemId(systemId), _reasons(std::move(reasons)) {
    setObjectName(QStringLiteral("failsafeRow-%1").arg(systemId));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A narrower row wraps into more runs, so its height has to be asked for per width and cannot
    // come from sizeHint alone.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString FailsafeBannerRow::title() const { return QStringLiteral("載具 #%1 Failsafe：").arg(_systemId); }

// Flows the chips from the end of the title and wraps them back to that same edge, not under the
// icon. With a null placed it only measures. The fonts must be the ones paintEvent sets, or the
// text would not fit the boxes.
double FailsafeBannerRow::place(double width, std::vector<Placed>* placed) const {
    const QFontMetricsF titleMetrics(titleFont(font()));
    const QFontMetricsF chipMetrics(chipFont(font()));
    const double left = kIcon + kIconGap + titleMetrics.horizontalAdvance(title()) + kIconGap;
    double x = left;
    double y = 0;
    for (FailsafeReason reason : _reasons) {
        const double w =
            kChipPad + kChipIcon + 4 + chipMetrics.horizontalAdvance(failsafeText(reason)) + kChipPad;
        // The x > left test keeps the first chip of a run where it is even if it is too wide,
        // since wrapping it would only leave an empty run. With left 200, width 400 and chips 90
        // wide, the second starts at 296 and ends at 386; the third would end at 482, so it moves
        // to x 200, y 28.
        if (x > left && x + w > width) {
            x = left;
            y += kChipHeight + kRunGap;
        }
        if (placed) placed->push_back({QRectF(x, y, w, kChipHeight), reason});
        x += w + kChipGap;
    }
    // y is the top of the last run: one run gives 24, two give 52, and no chips still leave 24 for
    // the title.
    return y + kChipHeight;
}

int FailsafeBannerRow::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(place(width, nullptr)));
}

QSize FailsafeBannerRow::sizeHint() const { return {400, heightForWidth(400)}; }

void FailsafeBannerRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor red = color(kRed);
    paintAlertIcon(painter, AlertIcon::warning, QRectF(0, (kChipHeight - kIcon) / 2, kIcon, kIcon), red);
    painter.setFont(titleFont(font()));
    painter.setPen(Qt::white);
    painter.drawText(QRectF(kIcon + kIconGap, 0, width(), kChipHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     title());

    std::vector<Placed> chips;
    place(width(), &chips);
    painter.setFont(chipFont(font()));
    for (const Placed& chip : chips) {
        // Half a pixel inward keeps the 1-pixel outline inside the box, where it would otherwise
        // straddle the edge.
        const QRectF box = chip.box.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(withOpacity(kRed, 0.6), 1));
        painter.setBrush(withOpacity(kRed, 0.16));
        painter.drawRoundedRect(box, kChipHeight / 2, kChipHeight / 2);
        const QRectF iconBox(box.left() + kChipPad, box.center().y() - kChipIcon / 2, kChipIcon, kChipIcon);
        paintStatusIcon(painter, failsafeIcon(chip.reason), iconBox, red);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(iconBox.right() + 4, box.top(), box.width(), box.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, failsafeText(chip.reason));
    }
}

FailsafeBanner::FailsafeBanner(QWidget* parent) : QWidget(parent), _layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("failsafeBanner"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _layout->setContentsMargins(12, 8, 12, 8);
    _layout->setSpacing(6);
    hide();
}

void FailsafeBanner::setVehicles(const std::vector<DroneStatus>& vehicles) {
    std::vector<std::pair<int, std::vector<FailsafeReason>>> shown;
    for (const DroneStatus& vehicle : vehicles) {
        std::vector<FailsafeReason> reasons = bannerFailsafeReasons(vehicle.failsafeFlags);
        if (!reasons.empty()) shown.emplace_back(vehicle.systemId, std::move(reasons));
    }
    // Only ids and reasons are compared, so a new timestamp or position does not rebuild the rows.
    if (shown == _shown) return;
    _shown = std::move(shown);
    // Deleting a row also takes it out of the layout. Pointers obtained earlier from rows() dangle
    // from here on.
    qDeleteAll(_rows);
    _rows.clear();
    for (const auto& [systemId, reasons] : _shown) {
        auto* row = new FailsafeBannerRow(systemId, reasons, this);
        _layout->addWidget(row);
        _rows.append(row);
    }
    setVisible(!_rows.isEmpty());
    updateGeometry();
}

void FailsafeBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The tint is translucent, so the page colour goes beneath it first.
    painter.fillRect(rect(), color(kPage));
    painter.fillRect(rect(), withOpacity(kRed, 0.18));
}

}  // namespace kestrix
