/*
 * Turns a vehicle's status, selection and freshness into the finished texts, colours and icons of
 * its card, with no widget involved. Being offline overrides the ordinary colours with the muted
 * one and drops the failsafe tags, while the readings stay in the rows. The order in which rows
 * are added is the order the card paints them.
 */
#include "flight_view/drone_card_model.h"

#include "core/app_theme.h"
#include "core/status_colors.h"
#include "flight_view/readout_format.h"
#include "flight_view/status_style.h"
#include "telemetry/failsafe_icon.h"
#include "telemetry/failsafe_reason.h"
#include "telemetry/flight_mode_display_name.h"

namespace kestrix {

using namespace status_colors;

namespace {

QColor mutedOr(bool offline, const QColor& color) { return offline ? status_colors::color(kMuted) : color; }

}  // namespace

DroneCardModel droneCardModel(const DroneStatus& status, bool selected, VehicleFreshness freshness,
                              const ReadinessOf& readinessOf) {
    const bool offline = freshness == VehicleFreshness::offline;
    const QColor vehicle = AppTheme::vehicleColor(status.systemId);
    DroneCardModel card;
    card.systemId = status.systemId;
    card.selected = selected;
    // Selection wins over offline for the border alone: a selected offline vehicle keeps the
    // selection colour there, but its bar and title are muted.
    card.accent = selected ? color(kPinkRed) : mutedOr(offline, vehicle);
    card.borderWidth = selected ? 3 : 1;
    card.barColor = mutedOr(offline, vehicle);
    card.title = QStringLiteral("機 #%1").arg(status.systemId);
    card.titleColor = mutedOr(offline, color(kWhite));

    if (freshness == VehicleFreshness::stale)
        card.freshnessTag = CardTag{QStringLiteral("訊號延遲"), color(kAmber)};
    if (offline) card.freshnessTag = CardTag{QStringLiteral("離線"), color(kMuted)};

    // Flags of an offline vehicle are its last known ones, so they are not presented as current
    // alarms.
    if (status.failsafeFlags != 0 && !offline) {
        for (FailsafeReason reason : status.failsafeReasons()) {
            card.failsafeTags.push_back({failsafeText(reason), color(kRed), failsafeIcon(reason)});
        }
    }

    // Every row is added through here, which is what mutes all values and their icons for an
    // offline vehicle.
    auto row = [&](QString label, QString text, const QColor& valueColor,
                   StatusIcon icon = StatusIcon::none) {
        card.rows.push_back({std::move(label), std::move(text), mutedOr(offline, valueColor), icon});
    };
    auto statusRow = [&](QString label, const StatusStyle& style) {
        row(std::move(label), style.label, style.color, style.icon);
    };

    // An empty function means no judge; calling it would throw.
    if (readinessOf) {
        const ReadinessLook look = readinessOf(status);
        row(QStringLiteral("狀態"), look.text, look.color);
    }
    row(QStringLiteral("模式"), flightModeDisplayName(status.flightMode, status.autopilot), color(kCyan));
    statusRow(QStringLiteral("電池"), batteryStyle(status.battery));
    row(QStringLiteral("高度"),
        fixedReadout(status.position ? std::optional<double>(status.position->altitude) : std::nullopt, 1,
                     u" m"),
        color(kWhite));
    row(QStringLiteral("速度"), fixedReadout(status.groundSpeed, 1, u" m/s"), color(kBrightGreen));
    const QString airspeed = airspeedReadout(status.airspeed);
    // The colour is chosen from the formatted text, so the readout is made first and used for
    // both.
    row(QStringLiteral("空速"), airspeed, mutedWhenMissing(airspeed, kBrightGreen));
    const QString climb = climbReadout(status.climbRate);
    row(QStringLiteral("爬升率"), climb, mutedWhenMissing(climb, kCyan));
    row(QStringLiteral("航向"), fixedReadout(status.heading, 0, u"°"), color(kYellow));
    statusRow(QStringLiteral("GPS"), gpsStyle(status));
    statusRow(QStringLiteral("RC"), rcStyle(status));
    return card;
}

}  // namespace kestrix
