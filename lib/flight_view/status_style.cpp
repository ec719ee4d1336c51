/*
 * Turns telemetry readings into a colour, an icon and a text for display. The GPS, battery and RC
 * functions deal with missing data first and grade what remains; battery charge and RC signal
 * share the same percentage bands. Nothing is kept between calls, so equal input gives an equal
 * style.
 */
#include "flight_view/status_style.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "core/status_colors.h"
#include "flight_view/readout_format.h"

namespace kestrix {

using namespace status_colors;

StatusStyle gpsStyle(const DroneStatus& status) {
    // A missing position outranks the reported fix quality and leaves out the satellite count.
    if (!status.position) return {color(kRed), StatusIcon::gpsOff, QStringLiteral("未定位")};
    StatusStyle style;
    switch (status.gnss.fixQuality) {
        case GpsFixQuality::twoD:
            style = {color(kAmber), StatusIcon::gpsNotFixed, QStringLiteral("2D")};
            break;
        case GpsFixQuality::threeD:
            style = {color(kGreen), StatusIcon::gpsFixed, QStringLiteral("3D")};
            break;
        case GpsFixQuality::rtkFloat:
            style = {color(kGreen), StatusIcon::satelliteAlt, QStringLiteral("RTK浮點")};
            break;
        case GpsFixQuality::rtkFixed:
            style = {color(kGreen), StatusIcon::satelliteAlt, QStringLiteral("RTK固定")};
            break;
        // With a position but no named fix quality the vehicle still counts as located, so the
        // style stays green.
        case GpsFixQuality::none:
        case GpsFixQuality::unknown:
            style = {color(kGreen), StatusIcon::gpsFixed, QStringLiteral("已定位")};
            break;
    }
    // A 3D fix with 12 satellites reads "3D · 12顆".
    if (status.gnss.satellites) {
        style.label += QStringLiteral(" · %1顆").arg(*status.gnss.satellites);
    }
    return style;
}

StatusStyle batteryStyle(const BatteryStatus& battery) {
    const auto voltage = finiteOrNone(battery.voltage);
    if (!voltage && !finiteOrNone(battery.current) && !battery.remainingPercent) {
        return {color(kGrey), StatusIcon::batteryUnknown, kNoValue};
    }
    QStringList parts;
    if (battery.remainingPercent) parts << QStringLiteral("%1%").arg(*battery.remainingPercent);
    if (voltage) parts << toFixed(*voltage, 1) + u'V';
    // Empty when the current is the sole known value: the text is then the placeholder, yet white
    // instead of grey.
    const QString text = parts.isEmpty() ? kNoValue : parts.join(u' ');

    if (!battery.remainingPercent) return {color(kWhite), StatusIcon::batteryStd, text};
    const int p = *battery.remainingPercent;
    // 20 is red, 21 and 40 are amber, 41 is green.
    if (p <= 20) return {color(kRed), StatusIcon::batteryAlert, text};
    if (p > 40) return {color(kGreen), StatusIcon::batteryFull, text};
    return {color(kAmber), StatusIcon::battery3Bar, text};
}

StatusStyle rcStyle(const DroneStatus& status) {
    const auto reasons = status.failsafeReasons();
    // Checked first, so a lost link shows even while a channel count or signal strength is still
    // present.
    if (std::find(reasons.begin(), reasons.end(), FailsafeReason::rc) != reasons.end()) {
        return {color(kRed), StatusIcon::signalCellularConnectedNoInternet0Bar, QStringLiteral("失聯")};
    }
    if (!status.rc.channelCount) return {color(kGrey), StatusIcon::signalCellularNull, kNoValue};
    const QString channels = QStringLiteral("%1通道").arg(*status.rc.channelCount);
    const auto percent = status.rc.rssiPercent();
    // Without a signal strength there is nothing to grade, and a known channel count is enough for
    // green.
    if (!percent) return {color(kGreen), StatusIcon::settingsRemote, channels};
    const QString text = QStringLiteral("%1% · ").arg(*percent) + channels;
    const int q = *percent;
    if (q <= 20) return {color(kRed), StatusIcon::signalCellularAlt1Bar, text};
    if (q > 40) return {color(kGreen), StatusIcon::signalCellularAlt, text};
    return {color(kAmber), StatusIcon::signalCellularAlt2Bar, text};
}

QColor mutedWhenMissing(const QString& readout, QRgb present) {
    // Compares texts, so a readout is muted only if it was formatted with this same placeholder.
    return readout == kNoValue ? color(kMuted) : color(present);
}

}  // namespace kestrix
