/*
 * Feeds hand-built vehicle tables to the chain that turns telemetry into critical alerts and
 * sounds, and to the banner that lists failsafes. The monitor compares each table with what it
 * remembers of the vehicles from the call before, so the order of observe() calls within a test
 * matters. The sounder makes at most one sound of each batch and uses the fake clock to keep
 * sounds two seconds apart. The listener passes on telemetry when the vehicles or their freshness
 * change.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <chrono>
#include <map>
#include <memory>

#include "alert_fakes.h"
#include "core/fake_clock.h"
#include "telemetry/critical_alert_listener.h"
#include "telemetry/critical_alert_monitor.h"
#include "telemetry/critical_alert_sounder.h"
#include "telemetry/failsafe_banner.h"

using namespace kestrix;
using namespace std::chrono_literals;

namespace {

// Single bits of failsafeFlags, so they can be combined: kGps | kBattery is 24. The two lower
// bits, 2 for emergency and 1 for critical, appear as plain numbers in the banner test.
constexpr std::uint32_t kRc = 4;
constexpr std::uint32_t kGps = 8;
constexpr std::uint32_t kBattery = 16;

// A battery of nullopt means no reading, which is not the same as 0 percent.
DroneStatus vehicle(int systemId, std::optional<int> battery = std::nullopt, std::uint32_t failsafe = 0) {
    DroneStatus status;
    status.systemId = systemId;
    status.battery.remainingPercent = battery;
    status.failsafeFlags = failsafe;
    return status;
}

// The map sorts by systemId, so the order of the arguments is lost. With a repeated id, emplace()
// keeps the first vehicle.
SharedMap<int, DroneStatus> table(std::initializer_list<DroneStatus> vehicles) {
    std::map<int, DroneStatus> map;
    for (const DroneStatus& v : vehicles) map.emplace(v.systemId, v);
    return SharedMap<int, DroneStatus>(std::move(map));
}

// Stands in for the freshness lookup wherever offline alerts should stay out of the picture.
VehicleFreshness allOnline(int) { return VehicleFreshness::online; }

std::vector<CriticalAlertKind> kinds(const std::vector<CriticalAlert>& alerts) {
    std::vector<CriticalAlertKind> result;
    for (const CriticalAlert& a : alerts) result.push_back(a.kind);
    return result;
}

TEST(CriticalAlertMonitor, BatteryAlertsAtTwentyOnceAndAgainOnlyAfterRisingAboveTwentyFour) {
    CriticalAlertMonitor monitor;
    struct Step {
        std::optional<int> percent;
        bool alerts;
    };
    // The alert fires at 20 and then stays silent until a reading above 24 rearms it. Neither the
    // missing reading nor 24 does so, hence the second 20 is silent; 25 rearms, and the third 20
    // alerts. A drop from 100 straight to 5 shows that 20 need not be hit exactly.
    const Step steps[] = {
        {50, false}, {21, false}, {20, true},   {19, false}, {std::nullopt, false}, {24, false}, {20, false},
        {25, false}, {20, true},  {100, false}, {5, true},
    };
    int index = 0;
    for (const Step& step : steps) {
        auto alerts = monitor.observe(table({vehicle(1, step.percent)}), allOnline);
        EXPECT_EQ(!alerts.empty(), step.alerts) << "step " << index;
        if (!alerts.empty()) {
            EXPECT_EQ(alerts[0], (CriticalAlert{1, CriticalAlertKind::lowBattery, {}}));
        }
        ++index;
    }
}

TEST(CriticalAlertMonitor, NewFailsafeBitsAlertWithTheirReasonsBitsThatStaySetDoNot) {
    CriticalAlertMonitor monitor;
    // First seen already in failsafe: the earlier word counts as 0.
    EXPECT_EQ(monitor.observe(table({vehicle(3, std::nullopt, kGps)}), allOnline),
              (std::vector<CriticalAlert>{{3, CriticalAlertKind::failsafe, {FailsafeReason::gps}}}));
    // 8 after 8 leaves no new bit. In the next step 24 after 8 leaves just 16, the battery bit.
    EXPECT_TRUE(monitor.observe(table({vehicle(3, std::nullopt, kGps)}), allOnline).empty());
    // Only the newly set bit is named.
    EXPECT_EQ(monitor.observe(table({vehicle(3, std::nullopt, kGps | kBattery)}), allOnline),
              (std::vector<CriticalAlert>{{3, CriticalAlertKind::failsafe, {FailsafeReason::battery}}}));
    // Cleared and set again: alerts again.
    EXPECT_TRUE(monitor.observe(table({vehicle(3, std::nullopt, kBattery)}), allOnline).empty());
    // The call before went from 24 to 16, which only cleared a bit and was silent. From 16 to 24
    // the GPS bit is new once more.
    EXPECT_EQ(monitor.observe(table({vehicle(3, std::nullopt, kGps | kBattery)}), allOnline).size(), 1u);
}

TEST(CriticalAlertMonitor, OfflineAlertsOnceAtOfflineAndAgainAfterComingBack) {
    CriticalAlertMonitor monitor;
    VehicleFreshness freshness = VehicleFreshness::online;
    // Captures by reference, so step() changes the answer without building another lookup.
    auto of = [&freshness](int) { return freshness; };
    auto step = [&](VehicleFreshness next) {
        freshness = next;
        return kinds(monitor.observe(table({vehicle(1)}), of));
    };
    using K = std::vector<CriticalAlertKind>;
    EXPECT_EQ(step(VehicleFreshness::online), K{});
    // Stale is only the stage before offline and gives no alert.
    EXPECT_EQ(step(VehicleFreshness::stale), K{});
    EXPECT_EQ(step(VehicleFreshness::offline), K{CriticalAlertKind::offline});
    EXPECT_EQ(step(VehicleFreshness::offline), K{});
    EXPECT_EQ(step(VehicleFreshness::online), K{});
    EXPECT_EQ(step(VehicleFreshness::offline), K{CriticalAlertKind::offline});
}

TEST(CriticalAlertMonitor, AlertsComeInTableOrderAndAVehicleThatLeftTheTableStartsAfresh) {
    CriticalAlertMonitor monitor;
    // Vehicle 2 is given first, but the table is sorted by id, so vehicle 1 is reported first.
    // Within one vehicle the failsafe comes before the battery.
    auto alerts = monitor.observe(table({vehicle(2, 10, kGps), vehicle(1, 15)}), allOnline);
    ASSERT_EQ(alerts.size(), 3u);
    EXPECT_EQ(alerts[0], (CriticalAlert{1, CriticalAlertKind::lowBattery, {}}));
    EXPECT_EQ(alerts[1], (CriticalAlert{2, CriticalAlertKind::failsafe, {FailsafeReason::gps}}));
    EXPECT_EQ(alerts[2], (CriticalAlert{2, CriticalAlertKind::lowBattery, {}}));

    monitor.observe(table({vehicle(1, 15)}), allOnline);  // vehicle 2 gone: forgotten
    // Vehicle 2 returns with exactly the values it had before and still raises both alerts,
    // because its memory was dropped. Vehicle 1 stayed at 15 percent throughout and is silent.
    EXPECT_EQ(kinds(monitor.observe(table({vehicle(1, 15), vehicle(2, 10, kGps)}), allOnline)),
              (std::vector<CriticalAlertKind>{CriticalAlertKind::failsafe, CriticalAlertKind::lowBattery}));
}

class SounderTest : public ::testing::Test {
  protected:
    void alert(int systemId) {
        // Each call brings a vehicle into failsafe for the first time: one new alert.
        std::map<int, DroneStatus> map = vehicles.asMap();
        // The id must not be in failsafe already, or no bit is new and no alert arises; the tests
        // therefore use a fresh id for each call.
        map[systemId] = vehicle(systemId, std::nullopt, kGps);
        // Holds only vehicles added through alert(). Those a test passed straight to observe() are
        // absent from the next table and are forgotten by the monitor.
        vehicles = SharedMap<int, DroneStatus>(map);
        sounder.observe(vehicles, allOnline);
    }

    // The clock and the sound must be declared before the sounder, whose initializer uses them.
    FakeClock clock;
    std::shared_ptr<test::FakeAlertSound> sound = std::make_shared<test::FakeAlertSound>();
    CriticalAlertSounder sounder{sound, clock};
    SharedMap<int, DroneStatus> vehicles;
};

TEST_F(SounderTest, ABurstGivesOneSoundAndAnAlertInsideTheGapIsPlayedWhenTheGapEnds) {
    sounder.observe(table({vehicle(1, 5, kGps), vehicle(2, std::nullopt, kBattery)}), allOnline);
    EXPECT_EQ(sound->plays, 1);  // three alerts, one sound

    clock.advance(500ms);
    // On the test's time line the first sound is at 0 s, this alert at 0.5 s and the next at 1.5
    // s. Both wait for the end of the gap at 2 s and share one sound.
    alert(7);
    EXPECT_EQ(sound->plays, 1);
    EXPECT_TRUE(sounder.hasPendingSound());
    clock.advance(1000ms);
    alert(8);  // absorbed into the pending sound
    clock.advance(499ms);
    EXPECT_EQ(sound->plays, 1);
    clock.advance(1ms);  // 2 s after the first sound
    EXPECT_EQ(sound->plays, 2);
    EXPECT_FALSE(sounder.hasPendingSound());

    clock.advance(2000ms);
    // The gap runs from the deferred sound at 2 s, so at 4 s exactly two seconds have passed and
    // nothing needs to wait.
    alert(9);  // the gap has passed: at once
    EXPECT_EQ(sound->plays, 3);
}

TEST_F(SounderTest, NoAlertNoSoundAndDisposingDropsTheDeferredSound) {
    sounder.observe(table({vehicle(1, 80)}), allOnline);
    EXPECT_EQ(sound->plays, 0);
    alert(1);
    clock.advance(100ms);
    alert(2);
    // The alert at 100 ms is waiting for the end of the gap. Disposing cancels it, so even five
    // seconds later only the first sound has been played.
    sounder.dispose();
    clock.advance(5s);
    EXPECT_EQ(sound->plays, 1);
}

TEST(CriticalAlertListener, ReactsOnlyToANewVehicleTableOrFreshnessMap) {
    FakeClock clock;
    auto telemetry = std::make_shared<test::FakeTelemetryHolder>();
    auto sound = std::make_shared<test::FakeAlertSound>();
    // Created without a parent; the listener adopts it, as the parentWidget() check shows, and
    // deletes it at the end.
    auto* child = new QLabel(QStringLiteral("main screen"));
    CriticalAlertListener listener(telemetry, sound, child, clock);
    EXPECT_EQ(listener.child(), child);
    EXPECT_EQ(child->parentWidget(), &listener);

    TelemetryState state;
    state.vehicles = table({vehicle(1, 90)});
    telemetry->push(state);
    EXPECT_EQ(sound->plays, 0);

    // A vehicle going offline: only the freshness map changes.
    state.freshness = SharedMap<int, VehicleFreshness>({{1, VehicleFreshness::offline}});
    telemetry->push(state);
    EXPECT_EQ(sound->plays, 1);

    // Only the pending commands change: the monitor is not asked.
    clock.advance(3s);
    state.pendingCommands = SharedMap<int, PendingFlightCommand>({{1, PendingFlightCommand{}}});
    telemetry->push(state);
    EXPECT_EQ(sound->plays, 1);

    // The vehicle is still offline, which is no longer news, so the second sound comes from the
    // battery reaching 20.
    state.vehicles = table({vehicle(1, 20)});
    telemetry->push(state);
    EXPECT_EQ(sound->plays, 2);
}

TEST(CriticalAlertListener, APendingSoundIsDroppedWithTheListener) {
    FakeClock clock;
    auto telemetry = std::make_shared<test::FakeTelemetryHolder>();
    auto sound = std::make_shared<test::FakeAlertSound>();
    {
        CriticalAlertListener listener(telemetry, sound, new QLabel, clock);
        TelemetryState state;
        state.vehicles = table({vehicle(1, 10)});
        telemetry->push(state);
        clock.advance(1s);
        // Vehicle 2 raises its alert one second after the first sound, so a deferred sound is
        // pending when the listener goes out of scope.
        state.vehicles = table({vehicle(1, 10), vehicle(2, 10)});
        telemetry->push(state);
    }
    clock.advance(5s);
    EXPECT_EQ(sound->plays, 1);
    // Shows that the timer was really cancelled and did not just fire without effect.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(FailsafeBanner, ListsVehiclesInOrderWithoutRcLossAndHidesWhenNothingIsLeft) {
    FailsafeBanner banner;
    banner.setVehicles({vehicle(4, std::nullopt, kRc)});
    EXPECT_TRUE(banner.isHidden());
    EXPECT_TRUE(banner.rows().isEmpty());

    // Vehicle 2 keeps its row but loses the RC reason, vehicle 5 has 16 | 2 | 1 = 19 and so three
    // reasons, and vehicle 6 has nothing left after RC is removed and gets no row.
    banner.setVehicles({vehicle(2, std::nullopt, kRc | kGps), vehicle(5, std::nullopt, kBattery | 2 | 1),
                        vehicle(6, std::nullopt, kRc)});
    EXPECT_FALSE(banner.isHidden());
    ASSERT_EQ(banner.rows().size(), 2);
    EXPECT_EQ(banner.rows()[0]->title(), QStringLiteral("載具 #2 Failsafe："));
    EXPECT_EQ(banner.rows()[0]->reasons(), std::vector<FailsafeReason>{FailsafeReason::gps});
    EXPECT_EQ(banner.rows()[1]->systemId(), 5);
    EXPECT_EQ(banner.rows()[1]->reasons(),
              (std::vector<FailsafeReason>{FailsafeReason::battery, FailsafeReason::emergency,
                                           FailsafeReason::critical}));

    banner.setVehicles({});
    EXPECT_TRUE(banner.isHidden());
}

TEST(FailsafeBanner, ChipsWrapOntoMoreLinesWhenNarrow) {
    FailsafeBannerRow row(12, {FailsafeReason::gps, FailsafeReason::battery, FailsafeReason::emergency,
                               FailsafeReason::critical});
    // Compares two widths instead of fixed pixel heights, which would depend on the font.
    EXPECT_GT(row.heightForWidth(260), row.heightForWidth(900));
}

}  // namespace
