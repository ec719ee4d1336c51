/*
 * Fills a row of head-up items from telemetry and link state, then scales the field widths to the
 * room left in the window. setTelemetry remakes the readings from their empty form, recolours the
 * fields when the selected vehicle is silent, and ends in fitFields. setLink updates the link chip
 * and its health readout, and refits only when the chip's width changed. A resize refits as well,
 * without touching the values.
 */
#include "flight_view/main_hud_strip.h"

#include <QHBoxLayout>
#include <algorithm>

#include "core/app_theme.h"
#include "core/hud_field.h"
#include "core/status_colors.h"
#include "flight_view/hud_flight_mode_selector.h"
#include "flight_view/hud_link_status.h"
#include "flight_view/hud_texts.h"
#include "flight_view/readout_format.h"
#include "flight_view/status_style.h"
#include "link/hud_link_health.h"
#include "link/link_health_texts.h"
#include "telemetry/hud_badge.h"

namespace kestrix {

using namespace status_colors;

namespace {

// The order is at once the left-to-right order on the strip, the index into _fields and the row in
// emptyField's table. A new field has to go to the same place in both lists, before fieldCount: a
// table row too few would compile and leave a blank entry at the end.
enum Field {
    gps,
    battery,
    current,
    rc,
    altitude,
    heading,
    speed,
    airspeed,
    climb,
    home,
    nextWaypoint,
    fieldCount
};

HudFieldContent plain(const char* label, QRgb valueColor, int width = 104) {
    HudFieldContent content;
    content.label = QString::fromUtf8(label);
    content.value = kNoValue;
    content.valueColor = color(valueColor);
    content.width = width;
    return content;
}

// A field before it has a reading: its label, colour and width.
HudFieldContent emptyField(Field field) {
    // Built once, on first use; callers get a copy they can edit. The widths here are the full
    // ones from which fitFields scales.
    static const HudFieldContent fields[fieldCount] = {
        plain("GPS · 未連線", kMuted, 190),
        plain("電池", kMuted, 120),
        plain("電流", kOrange),
        plain("RC", kMuted, 120),
        plain("高度", kWhite),
        plain("航向", kYellow),
        plain("速度", kBrightGreen),
        plain("空速", kMuted),
        plain("爬升率", kMuted),
        plain("離家距離", kCyan),
        plain("下一航點距離", kViolet, 128),
    };
    return fields[field];
}

// One width for every state of the links open now, at least the search's 180, so that the items
// to the right of the chip stay where they are while the links do; only as wide as those links'
// texts need, so that the strip fits a full HD screen.
int linkChipWidth(const QList<LinkKind>& openKinds) {
    // Texts that need 150 and 210 give 210; a single one that needs 150 still gives 180.
    int widest = 180;
    for (const QString& text : linkHudLongestTexts(openKinds))
        widest = std::max(widest, HudLinkStatus::widthToShow(text));
    return widest;
}

// Fields give up at most this share of their width for the strip to fit its window.
constexpr double kLeastFieldScale = 0.8;

}  // namespace

// _linkWidth has to stay declared before _linkStatus in the class: members are initialised in
// declaration order, and the chip's initialiser reads the width.
MainHudStrip::MainHudStrip(OnFlightMode onFlightMode, QWidget* armingBadge, QWidget* parent)
    : HudBar(parent),
      _linkWidth(linkChipWidth({})),
      _linkStatus(new HudLinkStatus({QStringLiteral("未啟用連線"), color(kMuted), _linkWidth})),
      _linkHealth(new HudLinkHealth),
      _vehicleNumber(new HudBadge({QStringLiteral("機號"), QString(), Qt::white, 72})),
      _modeSelector(new HudFlightModeSelector({kNoValue, AutopilotKind::unknown, {}, true, 120},
                                              std::move(onFlightMode))) {
    setObjectName(QStringLiteral("hud-bar"));
    // The link chip and its health readout are one item: no divider between them.
    auto* link = new QWidget;
    link->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* linkRow = new QHBoxLayout(link);
    linkRow->setContentsMargins(0, 0, 0, 0);
    linkRow->setSpacing(0);
    linkRow->addWidget(_linkStatus);
    linkRow->addWidget(_linkHealth);
    addItem(link);
    addItem(_vehicleNumber);
    _vehicleNumber->hide();
    if (armingBadge) addItem(armingBadge);
    addItem(_modeSelector);

    for (int f = 0; f < fieldCount; ++f) {
        auto* field = new HudField(emptyField(Field(f)));
        _fields.append(field);
        addItem(field);
    }
    // These come last because they reach into what was built above: setTelemetry indexes _fields,
    // and fitFields walks the items.
    setLink(LinkState{});
    setTelemetry(TelemetryState{}, kNoValue);
}

void MainHudStrip::setTelemetry(const TelemetryState& state, const QString& flightModeLabel) {
    const DroneStatus* vehicle = state.selected();
    // Other vehicles' updates change nothing here: the fields are formatted only when the
    // selected vehicle's entry or what the strip shows of the fleet changed.
    StripInputs inputs{vehicle ? state.vehicles.shared(vehicle->systemId) : nullptr, state.vehicles.size() > 1,
                       state.modeChangeInProgress, flightModeLabel,
                       vehicle ? state.freshnessOf(vehicle->systemId) : VehicleFreshness::online};
    // The status is compared by pointer, not by content, so a reading changed inside the same
    // entry would go unnoticed here. Freshness is compared separately because a vehicle that falls
    // silent brings no new entry, yet its fields must change colour.
    if (inputs == _shown) return;
    _shown = std::move(inputs);

    _vehicleNumber->setVisible(state.vehicles.size() > 1 && vehicle);
    if (vehicle) {
        _vehicleNumber->setContent({QStringLiteral("機號"), QStringLiteral("#%1").arg(vehicle->systemId),
                                    AppTheme::vehicleColor(vehicle->systemId), 72});
    }

    _modeSelector->setContent({flightModeLabel, vehicle ? vehicle->autopilot : AutopilotKind::unknown,
                               vehicle ? vehicle->availableModes : std::vector<FlightModeChoice>{},
                               !state.modeChangeInProgress, 120});

    // Starting from the empty field drops the colours of an earlier vehicle or a stale spell. It
    // also brings back the full width, which fitFields narrows again at the end.
    HudFieldContent gpsField = emptyField(gps);
    gpsField.label = gpsFixLabel(vehicle);
    gpsField.maxLines = 2;
    gpsField.fontSize = 19;
    if (vehicle) {
        const StatusStyle style = gpsStyle(*vehicle);
        gpsField.value = formatCoordinates(vehicle->position);
        // The text colour depends on having a position, the icon on the fix style, so the two can
        // differ.
        gpsField.valueColor = vehicle->position ? color(kBrightGreen) : color(kMuted);
        gpsField.icon = style.icon;
        gpsField.iconColor = style.color;
    }
    _fields[gps]->setContent(gpsField);

    HudFieldContent batteryField = emptyField(battery);
    HudFieldContent rcField = emptyField(rc);
    if (vehicle) {
        const StatusStyle batteryLook = batteryStyle(vehicle->battery);
        batteryField.value = batteryLook.label;
        batteryField.valueColor = batteryLook.color;
        batteryField.icon = batteryLook.icon;
        const StatusStyle rcLook = rcStyle(*vehicle);
        rcField.value = rcLook.label;
        rcField.valueColor = rcLook.color;
        rcField.icon = rcLook.icon;
    }
    _fields[battery]->setContent(batteryField);
    _fields[rc]->setContent(rcField);

    auto withValue = [](HudFieldContent content, QString value) {
        content.value = std::move(value);
        return content;
    };
    // Picks an optional reading by member pointer, and yields an empty one without a vehicle, so
    // the calls below need no null check of their own.
    const auto reading = [vehicle](std::optional<double> DroneStatus::*field) {
        return vehicle ? vehicle->*field : std::nullopt;
    };
    std::optional<double> altitudeReading;
    if (vehicle && vehicle->position) altitudeReading = vehicle->position->altitude;
    _fields[current]->setContent(withValue(
        emptyField(current), fixedReadout(vehicle ? vehicle->battery.current : std::nullopt, 1, u" A")));
    _fields[altitude]->setContent(withValue(emptyField(altitude), fixedReadout(altitudeReading, 1, u" m")));
    _fields[heading]->setContent(
        withValue(emptyField(heading), fixedReadout(reading(&DroneStatus::heading), 0, u"°")));
    _fields[speed]->setContent(
        withValue(emptyField(speed), fixedReadout(reading(&DroneStatus::groundSpeed), 1, u" m/s")));
    const QString air = airspeedReadout(reading(&DroneStatus::airspeed));
    HudFieldContent airField = withValue(emptyField(airspeed), air);
    // The colour is chosen from the formatted text, so the readout has to be made first.
    airField.valueColor = mutedWhenMissing(air, kBrightGreen);
    _fields[airspeed]->setContent(airField);
    const QString rate = climbReadout(reading(&DroneStatus::climbRate));
    HudFieldContent climbField = withValue(emptyField(climb), rate);
    climbField.valueColor = mutedWhenMissing(rate, kCyan);
    _fields[climb]->setContent(climbField);

    // Last readings of a silent vehicle must not pass for live ones: amber while it is late,
    // muted once it is offline.
    const VehicleFreshness freshness = vehicle ? state.freshnessOf(vehicle->systemId) : VehicleFreshness::online;
    // No vehicle counts as online: an empty strip is not stale and its fields keep their own
    // colours.
    _readingsStale = freshness != VehicleFreshness::online;
    if (_readingsStale) {
        const QColor look = color(freshness == VehicleFreshness::offline ? kMuted : kAmber);
        // Runs after the fields are filled, since each setContent above would put the live colours
        // back. Only the colours change; the last values stay readable.
        for (HudField* field : _fields) {
            HudFieldContent content = field->content();
            content.valueColor = look;
            if (content.icon != StatusIcon::none) content.iconColor = look;
            field->setContent(content);
        }
    }
    // Needed even when the window kept its size, because the contents set above carry full widths.
    fitFields();
}

void MainHudStrip::resizeEvent(QResizeEvent* event) {
    HudBar::resizeEvent(event);
    fitFields();
}

void MainHudStrip::fitFields() {
    // What the items other than the fields take, dividers included.
    int others = 0;
    int shown = 0;
    for (QWidget* item : items()) {
        // Hidden items take neither room nor a divider. isVisible would not do here: it is false
        // for all items until the window itself is shown.
        if (item->isHidden()) continue;
        ++shown;
        // Takes the larger of the two because, just after a content change, the laid-out width can
        // still be the old, smaller one.
        if (!_fields.contains(item)) others += std::max(item->width(), item->sizeHint().width());
    }
    // There is one divider fewer than shown items: the link, the mode selector and eleven fields
    // make 13 items and 12 dividers. The max keeps an empty row from counting minus one.
    others += std::max(0, shown - 1) * dividerWidth() + 2 * rowMargin();
    int natural = 0;
    for (int f = 0; f < fieldCount; ++f) natural += emptyField(Field(f)).width;
    const double room = static_cast<double>(width() - others);
    // The full widths add up to 1286. A room of 1100 gives a scale of about 0.855, so 190 becomes
    // 162 and 104 becomes 88. Below a room of about 1029 the scale stays at 0.8, and with more
    // than 1286 the fields do not grow.
    const double scale = std::clamp(room / natural, kLeastFieldScale, 1.0);
    for (int f = 0; f < fieldCount; ++f) {
        // Starts from the content on display and changes its width alone, so the stale colours
        // survive a resize.
        HudFieldContent content = _fields[f]->content();
        // Rounded down, so that the rounded widths together cannot exceed the scaled total.
        const int fitted = static_cast<int>(std::floor(emptyField(Field(f)).width * scale));
        if (content.width == fitted) continue;
        content.width = fitted;
        _fields[f]->setContent(content);
    }
}

void MainHudStrip::setLink(const LinkState& state) {
    const LinkHudStyle style = linkHudStyle(state);
    const int chipWidth = linkChipWidth(state.openKinds);
    const bool chipResized = chipWidth != _linkWidth;
    _linkWidth = chipWidth;
    _linkStatus->setContent({style.text, style.color, _linkWidth});
    // Comes after setContent, because fitFields measures the chip by its new size hint.
    if (chipResized) fitFields();
    const auto latency = worstLatencyReading(state);
    // Without a latency reading there is no threshold to take from it, so 250 ms stands in, passed
    // as 250000 microseconds.
    _linkHealth->setReadings(
        state.worstPacketLossRate(),
        latency ? std::optional<std::chrono::microseconds>(latency->latency) : std::nullopt,
        latency ? std::chrono::microseconds(latency->threshold)
                : std::chrono::microseconds(std::chrono::milliseconds(250)),
        linkHealthDetails(state));
}

}  // namespace kestrix
