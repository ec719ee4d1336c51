/*
 * Checks how a native telemetry record is turned into a DroneStatus, along with the value rules
 * for failsafe reasons, RC strength and flight mode names. Most conversion tests build a record
 * with telemetryWith(), change a few fields and compare the result of droneStatusFromNative(). The
 * rule behind them is that a field counts only when its bit in validMask is set, and that
 * coordinates, angles and speeds must be finite as well; otherwise the status holds no value.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "printers.h"
#include "telemetry/drone_status.h"
#include "telemetry/drone_status_model.h"
#include "telemetry/flight_mode_display_name.h"

using namespace kestrix;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The numbers are filled in whatever bits are given, so a missing value in the result can only be
// due to the mask. Each Bit is a position, not a mask, hence the shift.
VehicleTelemetry telemetryWith(std::initializer_list<VehicleState::Bit> bits) {
    VehicleTelemetry t;
    // The conversion test reads this back as link 2 and system 7.
    t.state.vehicle = VehicleId{2, 7, 1};
    t.state.timestamp = 1234;
    for (VehicleState::Bit bit : bits) t.state.validMask |= 1u << bit;
    t.state.latitude = 24.1;
    t.state.longitude = 120.6;
    t.state.altitude = 50.0;
    t.state.roll = 0.1;
    t.state.pitch = 0.2;
    t.state.yaw = 0.3;
    t.state.heading = 90.0;
    t.state.groundSpeed = 4.0;
    return t;
}

}  // namespace

TEST(DroneStatusTest, ValueRules) {
    DroneStatus a;
    a.timestamp = 1;
    DroneStatus b = a;
    b.timestamp = 2;
    // The timestamp takes part in the comparison, so two otherwise equal statuses from different
    // moments are different.
    EXPECT_NE(a, b);
    EXPECT_EQ(a.flightMode, QStringLiteral("—"));

    a.position = GeoPosition{24.0, 120.0, 3.0};
    a.armed = true;
    const DroneStatus copy =
        a.copyWith(AutopilotKind::px4, {{QStringLiteral("HOLD"), 1}}, QStringLiteral("HOLD"));
    EXPECT_EQ(copy.timestamp, a.timestamp);
    EXPECT_EQ(copy.position, a.position);
    EXPECT_TRUE(copy.armed);
    EXPECT_EQ(copy.autopilot, AutopilotKind::px4);
    EXPECT_EQ(copy.flightMode, QStringLiteral("HOLD"));
    EXPECT_EQ(copy.availableModes.size(), 1u);
}

TEST(DroneStatusTest, FailsafeReasonsComeInOperatorOrder) {
    using R = FailsafeReason;
    // 31 sets all five known bits. The order is not that of the bits: RC (4), GPS (8) and battery
    // (16) come before emergency (2) and critical (1).
    EXPECT_EQ(failsafeReasonsFromFlags(31),
              (std::vector<R>{R::rc, R::gps, R::battery, R::emergency, R::critical}));
    EXPECT_EQ(failsafeReasonsFromFlags(12), (std::vector<R>{R::rc, R::gps}));
    // 32 lies outside the known bits and is ignored instead of giving an unnamed reason.
    EXPECT_TRUE(failsafeReasonsFromFlags(32).empty());
    EXPECT_TRUE(failsafeReasonsFromFlags(0).empty());
    DroneStatus s;
    s.failsafeFlags = 16 | 1;
    EXPECT_EQ(s.failsafeReasons(), (std::vector<R>{R::battery, R::critical}));
    EXPECT_EQ(failsafeText(R::rc), QStringLiteral("RC 失聯"));
}

TEST(DroneStatusTest, RssiPercent) {
    EXPECT_EQ(RcStatus{.rssi = 0}.rssiPercent(), 0);
    // The scale ends at 254, so 127 is 127 * 100 / 254 = 50 percent. An unset strength gives no
    // percentage, unlike a real 0.
    EXPECT_EQ(RcStatus{.rssi = 127}.rssiPercent(), 50);
    EXPECT_EQ(RcStatus{.rssi = 254}.rssiPercent(), 100);
    EXPECT_FALSE(RcStatus{}.rssiPercent());
}

TEST(DroneStatusTest, Px4ModesGetReadableNames) {
    EXPECT_EQ(flightModeDisplayName(QStringLiteral("RTL"), AutopilotKind::px4), QStringLiteral("Return"));
    EXPECT_EQ(flightModeDisplayName(QStringLiteral("PRECLAND"), AutopilotKind::px4),
              QStringLiteral("Precision Land"));
    // Renaming applies to PX4 alone and is case-sensitive; any other name is returned unchanged.
    EXPECT_EQ(flightModeDisplayName(QStringLiteral("RTL"), AutopilotKind::arduPilot), QStringLiteral("RTL"));
    EXPECT_EQ(flightModeDisplayName(QStringLiteral("rtl"), AutopilotKind::px4), QStringLiteral("rtl"));
    EXPECT_EQ(flightModeDisplayName(QStringLiteral("POSCTL"), AutopilotKind::unknown),
              QStringLiteral("POSCTL"));
}

TEST(DroneStatusModelTest, ValuesCountOnlyUnderTheirBitAndWhenFinite) {
    using B = VehicleState;
    VehicleTelemetry all = telemetryWith({B::positionBit, B::attitudeBit, B::headingBit, B::groundSpeedBit});
    DroneStatus s = droneStatusFromNative(all);
    EXPECT_EQ(s.systemId, 7);
    EXPECT_EQ(s.linkId, 2);
    EXPECT_EQ(s.timestamp, 1234);
    EXPECT_EQ(s.position, (GeoPosition{24.1, 120.6, 50.0}));
    EXPECT_EQ(s.attitude, (Attitude{0.1, 0.2, 0.3}));
    EXPECT_EQ(s.heading, 90.0);
    EXPECT_EQ(s.groundSpeed, 4.0);
    EXPECT_EQ(s.flightMode, kNoFlightMode);
    EXPECT_EQ(s.autopilot, AutopilotKind::unknown);
    EXPECT_EQ(s.gnss, GnssStatus{});
    EXPECT_EQ(s.battery, BatteryStatus{});
    EXPECT_EQ(s.rc, RcStatus{});

    EXPECT_FALSE(droneStatusFromNative(telemetryWith({})).position);  // numbers valid, bit clear
    // One bad number discards its whole group: the longitude and altitude are still fine, but
    // there is no position, and an infinite yaw takes roll and pitch with it. The untouched ground
    // speed survives.
    all.state.latitude = kNaN;
    all.state.yaw = kInf;
    all.state.heading = -kInf;
    s = droneStatusFromNative(all);
    EXPECT_FALSE(s.position);
    EXPECT_FALSE(s.attitude);
    EXPECT_FALSE(s.heading);
    EXPECT_TRUE(s.groundSpeed);

    VehicleTelemetry home = telemetryWith({B::homeBit});
    home.state.homeLatitude = 24.0;
    home.state.homeLongitude = 120.0;
    home.state.homeAltitude = 3.0;
    EXPECT_EQ(droneStatusFromNative(home).home, (HomePosition{24.0, 120.0, 3.0}));
    home.state.homeAltitude.reset();  // read as infinite
    EXPECT_FALSE(droneStatusFromNative(home).home);
}

TEST(DroneStatusModelTest, GpsQualityFromTheFixType) {
    struct Case {
        int fixType;
        bool rtkFixed;
        GpsFixQuality expected;
    };
    // Types 4 and 7 come out as unknown. The last case has type 1, which alone means no fix, but
    // the rtkFixed flag overrides it.
    for (const Case c : {Case{0, false, GpsFixQuality::none}, Case{1, false, GpsFixQuality::none},
                         Case{2, false, GpsFixQuality::twoD}, Case{3, false, GpsFixQuality::threeD},
                         Case{4, false, GpsFixQuality::unknown}, Case{5, false, GpsFixQuality::rtkFloat},
                         Case{6, false, GpsFixQuality::rtkFixed}, Case{7, false, GpsFixQuality::unknown},
                         Case{1, true, GpsFixQuality::rtkFixed}}) {
        VehicleTelemetry t = telemetryWith({VehicleState::gpsBit});
        t.state.gps = GpsInfo{12, c.fixType, c.rtkFixed, 0.9};
        EXPECT_EQ(droneStatusFromNative(t).gnss, (GnssStatus{12, 0.9, c.expected})) << c.fixType;
    }
    VehicleTelemetry t = telemetryWith({VehicleState::batteryBit});
    // The missing middle value must stay missing, and the 0 must stay a real reading instead of
    // being taken for absent.
    t.state.battery = BatteryInfo{16.4, std::nullopt, 0};
    EXPECT_EQ(droneStatusFromNative(t).battery, (BatteryStatus{16.4, std::nullopt, 0}));
}

TEST(DroneStatusModelTest, RcChannelsOnlyUnderTheRcBit) {
    VehicleTelemetry t = telemetryWith({VehicleState::rcBit});
    t.state.rcChannelCount = 8;                                               // signal byte 255: no strength
    EXPECT_EQ(droneStatusFromNative(t).rc, (RcStatus{std::nullopt, 8, {}}));  // no RC record yet

    RcChannelValues raw{};
    // Each channel gets a value that reveals its index, so 1017 in channel 17 proves that none was
    // shifted or dropped.
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = 1000 + static_cast<int>(i);
    // A raw 0 means the channel has no value, so it becomes empty but keeps its place among the
    // 18.
    raw[4] = 0;
    t.rawChannels = raw;
    t.state.rcSignal = 200;
    const RcStatus rc = droneStatusFromNative(t).rc;
    EXPECT_EQ(rc.rssi, 200);
    ASSERT_EQ(rc.channels.size(), 18u);
    EXPECT_FALSE(rc.channels[4]);
    EXPECT_EQ(rc.channels[0], 1000);
    EXPECT_EQ(rc.channels[17], 1017);

    // Strength, count and raw channels are all still set; clearing the mask alone must bring back
    // an empty RcStatus.
    t.state.validMask = 0;
    EXPECT_EQ(droneStatusFromNative(t).rc, RcStatus{});
}
