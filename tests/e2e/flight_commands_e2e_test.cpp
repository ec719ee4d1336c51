// The whole program against simulated PX4 copters, driven through the main screen's own widgets:
// arm, take off to 30 m, fly to a tapped point, return; and a command whose vehicle was
// switched while its dialog was open reaches no vehicle.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "event_wait.h"
#include "flight_view/command_bar.h"
#include "flight_view/map_area.h"
#include "flight_view/map_page.h"
#include "maps/map_view.h"
#include "mavlink/enums.h"
#include "mission/geodesy.h"
#include "program_rig.h"
#include "simvehicle/simulator.h"
#include "simvehicle/vehicle.h"
#include "telemetry/telemetry_bloc.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;

// Each ASSERT wait is a gate: the steps after it read the vehicle's position or need the copter
// armed or in the air, so the test ends at the first stage that is not reached. EXPECT is kept for
// checks that the later stages do not build on.
TEST(FlightCommandsEndToEnd, ArmTakeOffFlyToAPointAndReturn) {
    ProgramRig app;
    ASSERT_TRUE(app.ready());
    sim::Simulator simulator(sim::SimulatorOptions{.speedup = 4});
    simulator.add_vehicle(sim::VehicleConfig{}, app.vehicleLink());
    simulator.start();
    ASSERT_TRUE(app.commandBarReady(1));

    app.tapCommand("flight-cmd-arm");
    app.confirm();
    ASSERT_TRUE(app.waitFor([&] { return app.vehicle(1)->armed; }, 15s));
    EXPECT_TRUE(app.snackShown(QStringLiteral("#1 號機已接受：解鎖")));

    // An armed vehicle is not enough to go on: the tap waits until the take-off button itself is
    // enabled.
    ASSERT_TRUE(app.waitFor(
        [&] { return app.page->commandBar()->button("flight-cmd-takeoff")->isCommandEnabled(); }, 10s));
    app.tapCommand("flight-cmd-takeoff");
    app.confirm(QStringLiteral("30"));
    EXPECT_TRUE(app.snackShown(QStringLiteral("#1 號機已接受：起飛")));
    // 28.5 m counts as having reached the 30 m asked for, so the climb need not settle exactly on
    // its height.
    ASSERT_TRUE(app.waitFor([&] { return app.vehicle(1)->position->altitude > 28.5; }, 60s));

    // A tap on the map 60 m north of the vehicle, then "飛行到此" in the point's menu.
    const GeoPosition here = *app.vehicle(1)->position;
    // Bearing 0 is north. At 60 m the target lies well outside the 10 m arrival radius, so the
    // guide cannot be released before the vehicle has moved.
    const GeoCoordinate target = vincentyDestination({here.latitude, here.longitude}, 60.0, 0.0);
    MapView* map = app.page->mapView();
    // The zoom comes before toScreen(), because the pixel of a coordinate depends on it.
    map->setZoom(18);
    const QPoint pixel = map->toScreen(target).toPoint();
    // A click outside the widget would not land on the map, so the sizes are printed here rather
    // than leaving a menu that never opens as the only sign.
    ASSERT_TRUE(map->rect().contains(pixel))
        << pixel.x() << "," << pixel.y() << " in " << map->width() << "x" << map->height() << " page "
        << app.page->width() << "x" << app.page->height() << " area " << app.page->mapArea()->width() << "x"
        << app.page->mapArea()->height() << " vehicle at "
        << map->toScreen({here.latitude, here.longitude}).x() << ","
        << map->toScreen({here.latitude, here.longitude}).y();
    QTest::mouseClick(map, Qt::LeftButton, {}, pixel);
    QPushButton* fly = nullptr;
    ASSERT_TRUE(app.waitFor(
        [&] {
            // Looked up again on each poll, since the button may not exist until the menu has
            // opened. The pointer is kept outside the lambda for the click after the wait.
            fly = app.page->findChild<QPushButton*>(QStringLiteral("guide-fly"));
            return fly && fly->isVisible();
        },
        5s));
    QTest::mouseClick(fly, Qt::LeftButton);
    app.confirm();
    // A guided flight counts by its effect, not its acknowledgement: the vehicle turns towards the point.
    ASSERT_TRUE(app.page->bookkeeping().guidingVehicle(1));
    // Copied, because the entry leaves guides on arrival and the distance check at the end still
    // needs the point.
    const GeoCoordinate tapped = app.page->bookkeeping().guides.find(1)->point;
    // toPoint() rounds to whole pixels, so the tapped point is only near the target.
    EXPECT_LE(vincentyDistanceM(tapped, target), 3.0);
    // Released on arrival within 10 m.
    ASSERT_TRUE(app.waitFor([&] { return !app.page->bookkeeping().guides.contains(1); }, 60s));
    const GeoPosition arrived = *app.vehicle(1)->position;
    // One metre more than the release radius, since the position is read after the release was
    // noticed.
    EXPECT_LE(vincentyDistanceM({arrived.latitude, arrived.longitude}, tapped), 11.0);

    app.tapCommand("flight-cmd-rtl");
    app.confirm();
    EXPECT_TRUE(app.waitFor([&] { return app.vehicle(1)->flightMode == QStringLiteral("RTL"); }, 15s));
    simulator.stop();
}

TEST(FlightCommandsEndToEnd, ACommandForAVehicleSwitchedAwayDuringItsDialogReachesNoVehicle) {
    ProgramRig app;
    ASSERT_TRUE(app.ready());
    sim::Simulator simulator(sim::SimulatorOptions{.speedup = 4});
    simulator.add_vehicle(sim::VehicleConfig{}, app.vehicleLink());
    sim::VehicleConfig second;
    second.sysid = 2;
    second.home = {24.001, 121.0, 50.0};
    simulator.add_vehicle(second, app.vehicleLink());
    simulator.start();
    // Both vehicles must be known before one is selected, or the later switch would have nothing
    // to switch to.
    ASSERT_TRUE(app.waitFor([&] { return app.vehicle(1) && app.vehicle(2); }, 20s));
    app.telemetry->add(TelemetryVehicleSelected{1});
    ASSERT_TRUE(app.commandBarReady(1));

    app.tapCommand("flight-cmd-arm");
    // The dialog has to be open for vehicle 1 before the selection moves; this order is the case
    // under test.
    ASSERT_NE(app.dialog(), nullptr);
    app.telemetry->add(TelemetryVehicleSelected{2});
    // The confirmation waits until the state shows the switch, otherwise it could still be given
    // for vehicle 1.
    ASSERT_TRUE(app.waitFor([&] { return app.telemetry->state().selectedSystemId == 2; }, 5s));
    app.confirm();
    EXPECT_TRUE(app.snackShown(QStringLiteral("載具已切換，指令未送出"), 5s));

    // Nothing reaches either vehicle, and neither arms.
    app.pause(1500ms);
    // These are positions in the order of add_vehicle(), not system ids: index 0 is vehicle 1 and
    // index 1 is vehicle 2.
    for (std::size_t index : {0u, 1u}) {
        const auto received =
            simulator.with_vehicle(index, [](sim::Vehicle& v) { return v.received_commands(); });
        // Other commands may stand in the list; an arm command is the one that would show the
        // confirmation got through.
        for (const sim::ReceivedCommand& command : received)
            EXPECT_NE(command.command, mavlink::MavCmd::COMPONENT_ARM_DISARM) << index;
        EXPECT_FALSE(simulator.with_vehicle(index, [](sim::Vehicle& v) { return v.snapshot().armed; }));
    }
    simulator.stop();
}

}  // namespace
}  // namespace kestrix::e2e
