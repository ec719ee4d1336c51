/*
 * Pins the colour, icon and label that gpsStyle, batteryStyle and rcStyle give for known readings.
 * Each check builds a status value, calls one of these functions and compares the result with a
 * whole StatusStyle, or field by field where a table drives the test. The battery checks need only
 * a BatteryStatus, while the RC test changes one DroneStatus step by step, so its later checks
 * depend on what the earlier ones left set.
 */
#include <gtest/gtest.h>

#include "core/status_colors.h"
#include "flight_view/status_style.h"

namespace kestrix {
namespace {

using namespace status_colors;

DroneStatus positioned(GpsFixQuality fix, std::optional<int> satellites) {
    DroneStatus status;
    status.position = GeoPosition{24.0, 121.0, 10.0};
    status.gnss.fixQuality = fix;
    status.gnss.satellites = satellites;
    return status;
}

TEST(StatusStyleTest, GpsStyleByFixQuality) {
    EXPECT_EQ(gpsStyle(positioned(GpsFixQuality::threeD, 12)),
              (StatusStyle{color(kGreen), StatusIcon::gpsFixed, "3D · 12顆"}));
    EXPECT_EQ(gpsStyle(positioned(GpsFixQuality::twoD, std::nullopt)),
              (StatusStyle{color(kAmber), StatusIcon::gpsNotFixed, "2D"}));
    EXPECT_EQ(gpsStyle(positioned(GpsFixQuality::rtkFloat, 0)),
              (StatusStyle{color(kGreen), StatusIcon::satelliteAlt, "RTK浮點 · 0顆"}));
    // A position without a fix quality still counts as located: green with a general label, not
    // the red of a lost position.
    EXPECT_EQ(gpsStyle(positioned(GpsFixQuality::none, std::nullopt)),
              (StatusStyle{color(kGreen), StatusIcon::gpsFixed, "已定位"}));

    // The best fix in this test and 20 satellites change nothing once the position is gone: the
    // missing position decides first.
    DroneStatus lost = positioned(GpsFixQuality::rtkFixed, 20);
    lost.position.reset();
    EXPECT_EQ(gpsStyle(lost), (StatusStyle{color(kRed), StatusIcon::gpsOff, "未定位"}));
}

// Both sides of each limit are tried: 20 is the last red and 21 the first amber, 40 the last amber
// and 41 the first green.
TEST(StatusStyleTest, BatteryColourLimits) {
    const struct {
        int percent;
        QRgb color;
        StatusIcon icon;
    } cases[] = {
        {20, kRed, StatusIcon::batteryAlert},  {0, kRed, StatusIcon::batteryAlert},
        {21, kAmber, StatusIcon::battery3Bar}, {40, kAmber, StatusIcon::battery3Bar},
        {41, kGreen, StatusIcon::batteryFull}, {100, kGreen, StatusIcon::batteryFull},
    };
    for (const auto& c : cases) {
        const StatusStyle style = batteryStyle(BatteryStatus{12.34, 5.0, c.percent});
        EXPECT_EQ(style.color, color(c.color)) << c.percent;
        EXPECT_EQ(style.icon, c.icon) << c.percent;
        // The voltage is cut to one decimal, 12.34 to 12.3, and the current of 5.0 does not
        // appear.
        EXPECT_EQ(style.label, QStringLiteral("%1% 12.3V").arg(c.percent));
    }
}

TEST(StatusStyleTest, BatteryWithPartsMissing) {
    EXPECT_EQ(batteryStyle(BatteryStatus{}), (StatusStyle{color(kGrey), StatusIcon::batteryUnknown, "—"}));
    // Only the current known: not grey, but nothing to show either.
    EXPECT_EQ(batteryStyle(BatteryStatus{std::nullopt, 3.2, std::nullopt}),
              (StatusStyle{color(kWhite), StatusIcon::batteryStd, "—"}));
    EXPECT_EQ(batteryStyle(BatteryStatus{16.04, std::nullopt, std::nullopt}),
              (StatusStyle{color(kWhite), StatusIcon::batteryStd, "16.0V"}));
    EXPECT_EQ(batteryStyle(BatteryStatus{std::nullopt, std::nullopt, 55}),
              (StatusStyle{color(kGreen), StatusIcon::batteryFull, "55%"}));
}

TEST(StatusStyleTest, RcStyle) {
    DroneStatus status;
    EXPECT_EQ(rcStyle(status), (StatusStyle{color(kGrey), StatusIcon::signalCellularNull, "—"}));
    status.rc.channelCount = 16;
    EXPECT_EQ(rcStyle(status), (StatusStyle{color(kGreen), StatusIcon::settingsRemote, "16通道"}));

    // The limits apply to the rounded percentage: 51 of 254 is 20.08 %, which is above 20 but
    // still red because it rounds to 20. Likewise 102 is 40.16 % and stays amber.
    const struct {
        int rssi;
        const char* text;
        QRgb color;
    } cases[] = {
        {51, "20% · 16通道", kRed},    // 51 of 254 rounds to 20 %
        {53, "21% · 16通道", kAmber},  // 21 %
        {102, "40% · 16通道", kAmber},
        {104, "41% · 16通道", kGreen},
    };
    for (const auto& c : cases) {
        status.rc.rssi = c.rssi;
        const StatusStyle style = rcStyle(status);
        EXPECT_EQ(style.label, QString::fromUtf8(c.text));
        EXPECT_EQ(style.color, color(c.color)) << c.rssi;
    }

    // The status still carries rssi 104 and 16 channels from the loop, so this shows the failsafe
    // flag overriding a green signal.
    status.failsafeFlags = 4;  // rc
    EXPECT_EQ(rcStyle(status),
              (StatusStyle{color(kRed), StatusIcon::signalCellularConnectedNoInternet0Bar, "失聯"}));
}

}  // namespace
}  // namespace kestrix
