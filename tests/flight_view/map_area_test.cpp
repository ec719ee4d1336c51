/*
 * Tests the flat map: first the plain rules for following, street render mode and tap swallowing,
 * then a MapArea wired to a fake planning bloc and a fake clock. Telemetry, plans and overlays go
 * in through setters and pushed states; what comes out is read from the camera, the named marker
 * layers, the planning events and the callbacks. Several tests rest on one rule: an action on a
 * mark arms the tap filter, and the map tap that follows nearby is dropped. Pauses and expiries
 * move on only when a test advances the clock, and settle() runs before planning events are
 * checked.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <QPushButton>
#include <QTest>
#include <cmath>

#include "core/fake_clock.h"
#include "fake_holders.h"
#include "flight_view/guide_point_menu.h"
#include "flight_view/map_area.h"
#include "flight_view/map_follow.h"
#include "flight_view/map_render_mode.h"
#include "flight_view/map_tap_filter.h"
#include "maps/map_view.h"
#include "maps/marker_layer.h"
#include "telemetry_fixture.h"

namespace kestrix {
namespace {

using testing_support::FakePlanningBloc;
using testing_support::flyingVehicle;
using testing_support::stateWith;

// Lets events queued by one pass run in a later one, up to five deep, before results are read.
void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

double pixelDistance(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

TEST(FollowShift, MovesOnlyWhatLiesBeyondTheDeadZone) {
    const QSizeF view(800, 600);  // r = 120
    // The circle's edge still belongs to the dead zone: exactly 120 px from the centre gives no
    // shift.
    EXPECT_FALSE(followShift(QPointF(400 + 120, 300), view));
    EXPECT_FALSE(followShift(QPointF(400, 300 - 60), view));
    // Only the excess is returned: 130 - 120 = 10 px, along the line from the centre.
    const std::optional<QPointF> shift = followShift(QPointF(400 + 130, 300), view);
    ASSERT_TRUE(shift);
    EXPECT_NEAR(shift->x(), 10.0, 1e-9);
    EXPECT_NEAR(shift->y(), 0.0, 1e-9);
    // The zone is round, not square: 100 px both ways is about 141.4 px away, so some 21.4 px
    // remain although neither axis passes 120.
    const std::optional<QPointF> diagonal = followShift(QPointF(400 - 100, 300 - 100), view);
    ASSERT_TRUE(diagonal);
    EXPECT_NEAR(std::hypot(diagonal->x(), diagonal->y()), std::hypot(100.0, 100.0) - 120.0, 1e-9);
}

TEST(StreetRenderMode, KeepsItsModeBetween15Point5And16) {
    struct Step {
        double zoom;
        StreetRenderMode expected;
    };
    // Each result is fed into the next step, so the order matters: raster holds up to 15.99 and
    // gives way at 16, and vector holds down to 15.5 and gives way at 15.4.
    StreetRenderMode mode = StreetRenderMode::raster;
    const Step steps[] = {
        {15.7, StreetRenderMode::raster}, {15.9, StreetRenderMode::raster}, {16.0, StreetRenderMode::vector},
        {15.5, StreetRenderMode::vector}, {15.4, StreetRenderMode::raster}, {15.99, StreetRenderMode::raster},
    };
    for (const Step& step : steps) {
        mode = streetRenderModeAt(step.zoom, mode);
        EXPECT_EQ(mode, step.expected) << step.zoom;
    }
}

TEST(MapTapFilter, SwallowsOneTapWithin8PixelsForOneSecond) {
    FakeClock clock;
    MapTapFilter filter(clock);
    // A miss leaves the entry armed and a hit uses it up, which is why the 9 px tap comes first.
    filter.arm(QPointF(100, 100));
    EXPECT_FALSE(filter.shouldIgnore(QPointF(109, 100)));  // 9 px
    EXPECT_TRUE(filter.shouldIgnore(QPointF(108, 100)));   // 8 px, inclusive
    EXPECT_FALSE(filter.shouldIgnore(QPointF(100, 100)));  // used up

    filter.arm(QPointF(100, 100));
    // 1.2 s is past the one second an entry lives; once it has been refused it no longer counts as
    // armed.
    clock.advance(std::chrono::milliseconds(1200));
    EXPECT_FALSE(filter.shouldIgnore(QPointF(100, 100)));
    EXPECT_EQ(filter.armedCount(), 0u);
}

// Holds a shown 800 x 600 map, whose centre is (400, 300). The clock is declared before the area
// that is built with it, so it also outlives it.
class MapAreaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        planning = std::make_shared<FakePlanningBloc>();
        area = std::make_unique<MapArea>(planning, clock);
        area->resize(800, 600);
        area->show();
        settle();
    }

    // Uses the camera of the moment, so the same coordinate gives another point after the map has
    // moved.
    QPointF screenOf(const GeoCoordinate& point) const { return area->mapView()->toScreen(point); }
    QPointF screenOf(const DroneStatus& status) const {
        return screenOf(GeoCoordinate{status.position->latitude, status.position->longitude});
    }
    // The vehicle moved so that it shows at a screen point of the current camera.
    static DroneStatus at(DroneStatus status, const GeoCoordinate& point) {
        status.position->latitude = point.latitude;
        status.position->longitude = point.longitude;
        return status;
    }

    FakeClock clock;
    std::shared_ptr<FakePlanningBloc> planning;
    std::unique_ptr<MapArea> area;
};

TEST_F(MapAreaTest, FollowsTheSelectedVehicleWithADeadZoneAndRecentresOnANewSelection) {
    ASSERT_TRUE(area->isMapReady());
    const DroneStatus one = flyingVehicle(1);
    const DroneStatus two = flyingVehicle(2);
    area->setShowVehicles(true);
    area->setTelemetry(stateWith({{1, one}, {2, two}}, 1));
    const QPointF centre(400, 300);
    EXPECT_LT(pixelDistance(screenOf(one), centre), 1e-6);

    // 10 px outside the 120 px circle: the camera moves 10 px, the vehicle ends on the circle.
    const DroneStatus outside = at(one, area->mapView()->toCoordinate(centre + QPointF(130, 0)));
    const MapCamera before = area->mapView()->camera();
    area->setTelemetry(stateWith({{1, outside}, {2, two}}, 1));
    EXPECT_NEAR(screenOf(outside).x(), 520.0, 1e-6);
    // The old centre, seen through the new camera, shows how far the map moved.
    EXPECT_NEAR(pixelDistance(area->mapView()->viewport().toScreen(before.center), centre), 10.0, 1e-6);

    // Inside the circle nothing moves.
    const MapCamera steady = area->mapView()->camera();
    // About 64 px from the centre, so the camera must stay equal, not just close.
    const DroneStatus inside = at(outside, area->mapView()->toCoordinate(centre + QPointF(50, 40)));
    area->setTelemetry(stateWith({{1, inside}, {2, two}}, 1));
    EXPECT_EQ(area->mapView()->camera(), steady);

    auto* vehicles = area->findChild<MarkerLayer*>(QStringLiteral("vehicle-markers"));
    const QList<MapMarker*> first = vehicles->markers();
    // Only the selection changes, from 1 to 2, and that alone centres vehicle 2. The list is
    // compared by pointer, so the markers must be reordered and not built again.
    area->setTelemetry(stateWith({{1, inside}, {2, two}}, 2));
    EXPECT_LT(pixelDistance(screenOf(two), centre), 1e-6);
    // The newly selected vehicle moves to the top; the markers themselves stay.
    EXPECT_EQ(vehicles->markers(), (QList<MapMarker*>{first[1], first[0]}));
}

TEST_F(MapAreaTest, AGesturePausesFollowingFor5SecondsAndEachNewGestureRestartsThePause) {
    DroneStatus vehicle = flyingVehicle(1);
    area->setShowVehicles(true);
    area->setTelemetry(stateWith({{1, vehicle}}, 1));
    MapView* view = area->mapView();
    const QPointF centre(400, 300);

    // Emitting the signal with true stands for a gesture without moving the camera, so what
    // follows is caused by the pause alone.
    emit view->cameraChanged(view->camera(), true);
    EXPECT_TRUE(area->isFollowPaused());
    vehicle = at(vehicle, view->toCoordinate(centre + QPointF(300, 200)));
    area->setTelemetry(stateWith({{1, vehicle}}, 1));
    const MapCamera paused = view->camera();
    // hypot(300, 200) is about 361 px, far beyond the circle: following would have moved the map.
    EXPECT_GT(pixelDistance(screenOf(vehicle), centre), 300);

    clock.advance(std::chrono::seconds(4));
    // The pause now ends at 4 + 5 = 9 s instead of 5 s. At 8.9 s it still holds, and the last 0.1
    // s ends it.
    emit view->cameraChanged(view->camera(), true);  // a gesture at 4 s
    clock.advance(std::chrono::milliseconds(4900));  // 8.9 s
    EXPECT_TRUE(area->isFollowPaused());
    EXPECT_EQ(view->camera(), paused);
    clock.advance(std::chrono::milliseconds(100));  // 9 s: recentre
    EXPECT_FALSE(area->isFollowPaused());
    // The clock alone brings the map back: no telemetry arrives, and the vehicle goes to the
    // centre rather than to the circle's edge.
    EXPECT_LT(pixelDistance(screenOf(vehicle), centre), 1e-6);
}

TEST_F(MapAreaTest, NoVehiclesNoHomeAndNoFollowWithoutALinkButTheMissionIsDrawn) {
    DroneStatus vehicle = flyingVehicle(1);
    vehicle.home = HomePosition{24.78, 120.99, 0};
    MissionPlanningState planningState;
    planningState.plan = MissionPlan::empty().placeTakeoff({24.79, 121.0}).addWaypoint({24.795, 121.0});
    planning->push(planningState);
    settle();
    // With vehicles hidden the telemetry is still accepted but neither moves the camera nor draws
    // a marker; it is used once they are shown, without being sent again.
    area->setShowVehicles(false);
    const MapCamera before = area->mapView()->camera();
    area->setTelemetry(stateWith({{1, vehicle}}, 1));
    EXPECT_EQ(area->mapView()->camera(), before);
    auto layer = [&](const char* name) { return area->findChild<MarkerLayer*>(QString::fromUtf8(name)); };
    EXPECT_TRUE(layer("vehicle-markers")->markers().isEmpty());
    QStringList missionKeys;
    for (MapMarker* marker : layer("mission-markers")->markers()) missionKeys << marker->objectName();
    EXPECT_EQ(missionKeys, (QStringList{"mission-takeoff", "mission-waypoint-0"}));

    area->setShowVehicles(true);
    EXPECT_EQ(layer("vehicle-markers")->markers().size(), 1);
    // The home marker shares the mission layer and comes first in it, ahead of the take-off.
    EXPECT_EQ(layer("mission-markers")->markers().first()->objectName(), QStringLiteral("vehicle-home"));
    EXPECT_LT(pixelDistance(screenOf(vehicle), QPointF(400, 300)), 1e-6);
}

TEST_F(MapAreaTest, OnlyMarksThatActOnATapShowAPointingHand) {
    MissionPlanningState planningState;
    planningState.plan = MissionPlan::empty()
                             .placeTakeoff({24.79, 121.0})
                             .addWaypoint({24.795, 121.0})
                             .placeLanding({24.8, 121.0});
    planningState.insertBeforeLanding = true;
    planning->push(planningState);
    settle();
    auto* layer = area->findChild<MarkerLayer*>(QStringLiteral("mission-markers"));
    ASSERT_TRUE(layer);
    QHash<QString, MapMarker*> byKey;
    for (MapMarker* marker : layer->markers()) byKey.insert(marker->objectName(), marker);
    // value() gives a null pointer for a missing key, so this stops the test before one is
    // dereferenced.
    ASSERT_TRUE(byKey.value("mission-takeoff") && byKey.value("mission-insert-waypoint"));
    // The take-off disc takes a tap only so the map does not get it: the map's own cursor.
    EXPECT_TRUE(byKey.value("mission-takeoff")->isInteractive());
    EXPECT_EQ(byKey.value("mission-takeoff")->cursorShape(), std::nullopt);
    EXPECT_EQ(byKey.value("mission-insert-waypoint")->cursorShape(), Qt::PointingHandCursor);
}

TEST_F(MapAreaTest, ZoomButtonsStopAt3And21AndWaitForTheMap) {
    MissionPlanningState none;
    // Neither resized, shown nor settled, so its map is not ready and the zoom step is dropped.
    MapArea early(planning, clock);
    const double initial = early.mapView()->camera().zoom;
    early.zoomBy(1);
    EXPECT_EQ(early.mapView()->camera().zoom, initial);

    area->mapView()->setZoom(21);
    area->zoomBy(1);
    EXPECT_EQ(area->mapView()->camera().zoom, 21);
    area->mapView()->setZoom(3);
    area->zoomBy(-1);
    EXPECT_EQ(area->mapView()->camera().zoom, 3);
    area->zoomBy(1);
    EXPECT_EQ(area->mapView()->camera().zoom, 4);

    area->mapView()->setZoom(15.7);
    const StreetRenderMode mode = area->streetMode();
    // 15.7 and 15.9 lie in the band where the mode is kept, so they are compared with each other
    // and no mode is named.
    area->mapView()->setZoom(15.9);
    EXPECT_EQ(area->streetMode(), mode);
    area->mapView()->setZoom(16);
    EXPECT_EQ(area->streetMode(), StreetRenderMode::vector);
    area->mapView()->setZoom(15.4);
    EXPECT_EQ(area->streetMode(), StreetRenderMode::raster);
}

TEST_F(MapAreaTest, AWaypointTapSwallowsTheMapTapOfTheSamePointer) {
    const QPointF pointer(500, 400);
    area->tapWaypoint(2, pointer);
    // (3, 3) is about 4.2 px away, within the filter's 8 px, so only the waypoint tap gets
    // through.
    area->handleMapTap({24.0, 121.0}, pointer + QPointF(3, 3));
    settle();
    ASSERT_EQ(planning->events.size(), 1u);
    EXPECT_EQ(std::get<MissionWaypointTapped>(planning->events[0]).index, 2);

    // An entry no tap used expires after 1 s.
    area->tapLanding(pointer);
    clock.advance(std::chrono::milliseconds(1200));
    // This tap is at the very same point, so time alone lets it through: the landing tap and the
    // map tap bring the events to three.
    area->handleMapTap({24.0, 121.0}, pointer);
    settle();
    ASSERT_EQ(planning->events.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<MissionLandingTapped>(planning->events[1]));
    EXPECT_TRUE(std::holds_alternative<MissionMapTapped>(planning->events[2]));
}

TEST_F(MapAreaTest, MapTapsPlaceGuidePointsWhileGuidingIsEnabled) {
    std::vector<GeoCoordinate> guided;
    area->setGuideActions(MapGuideActions{[&](GeoCoordinate point) { guided.push_back(point); }, {}, {}, {}});
    area->setGuideEnabled(true);
    area->handleMapTap({24.5, 121.5}, QPointF(10, 10));
    settle();
    EXPECT_EQ(guided, (std::vector<GeoCoordinate>{{24.5, 121.5}}));
    EXPECT_TRUE(planning->events.empty());
}

TEST_F(MapAreaTest, ADraggedWaypointKeepsItsOffsetFromThePointer) {
    MissionPlanningState planningState;
    const GeoCoordinate takeoff = area->mapView()->toCoordinate(QPointF(300, 300));
    const GeoCoordinate waypoint = area->mapView()->toCoordinate(QPointF(400, 300));
    planningState.plan = MissionPlan::empty().placeTakeoff(takeoff).addWaypoint(waypoint);
    planning->push(planningState);
    settle();
    MapView* view = area->mapView();
    // Pressed 5 px right of and 4 px below the waypoint's centre.
    const QPointF press = view->mapToGlobal(QPointF(405, 304));
    // The drag keeps the offset (5, 4) between press and centre. Moving the pointer to (455, 354)
    // therefore puts the waypoint at (450, 350).
    area->beginWaypointDrag(0, press);
    EXPECT_EQ(area->draggedWaypointIndex(), 0);
    // Panning is off during the drag, so the map does not move along with the waypoint; pinch zoom
    // stays on, and panning returns at the end.
    EXPECT_FALSE(view->interactions().testFlag(MapInteraction::DragPan));
    EXPECT_TRUE(view->interactions().testFlag(MapInteraction::PinchZoom));
    area->updateWaypointDrag(view->mapToGlobal(QPointF(455, 354)));
    area->endWaypointDrag();
    EXPECT_FALSE(area->draggedWaypointIndex());
    EXPECT_TRUE(view->interactions().testFlag(MapInteraction::DragPan));
    // The drag's own release tap is swallowed.
    area->handleMapTap(view->toCoordinate(QPointF(405, 304)), press);
    settle();
    // A single event, the move: a waypoint tap or a map tap would make it two.
    ASSERT_EQ(planning->events.size(), 1u);
    const auto& moved = std::get<MissionWaypointMoved>(planning->events[0]);
    EXPECT_EQ(moved.index, 0);
    EXPECT_LT(pixelDistance(view->toScreen(moved.position), QPointF(450, 350)), 1e-6);

    // A drag of a waypoint that does not exist starts nothing.
    area->beginWaypointDrag(5, press);
    EXPECT_FALSE(area->draggedWaypointIndex());
}

TEST_F(MapAreaTest, GuidePointsCarryTheirMenuWhoseRowsCallTheMainScreen) {
    std::vector<std::pair<QString, int>> calls;
    area->setGuideActions(MapGuideActions{
        {},
        [&](int id) { calls.emplace_back("fly", id); },
        [&](int id) { calls.emplace_back("recon", id); },
        [&](int id) { calls.emplace_back("cancel", id); },
    });
    // The last number ends the marker's key and is what the callbacks receive. Of the two discs
    // only the first gets a menu.
    area->setGuideDiscs({
        GuideDisc{false, true, false, std::nullopt, {24.0, 121.0}, true, 3},
        GuideDisc{true, false, true, QStringLiteral("4"), {24.001, 121.0}, false, 4},
    });
    QStringList keys;
    for (MapMarker* marker : area->findChild<MarkerLayer*>(QStringLiteral("guide-markers"))->markers()) {
        keys << marker->objectName();
    }
    EXPECT_EQ(keys, (QStringList{"guide-point-3", "guide-point-3-menu", "next-guide-point-4"}));

    auto* menu = area->findChild<GuidePointMenu*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->buttonCount(), 2);  // no fly row without canFly
    EXPECT_EQ(menu->height(), 2 * GuidePointMenu::kButtonHeight);
    EXPECT_EQ(menu->findChild<QPushButton*>(QStringLiteral("guide-fly")), nullptr);
    auto* recon = menu->findChild<QPushButton*>(QStringLiteral("guide-recon"));
    ASSERT_NE(recon, nullptr);
    QTest::mouseClick(recon, Qt::LeftButton);
    EXPECT_EQ(calls, (std::vector<std::pair<QString, int>>{{"recon", 3}}));
    // The press on the menu armed the swallowing of the map tap beneath it.
    EXPECT_EQ(area->tapFilter().armedCount(), 1u);
}

TEST_F(MapAreaTest, ATapOnAVehicleSelectsIt) {
    std::vector<int> selected;
    area->setOnSelectVehicle([&](int id) { selected.push_back(id); });
    DroneStatus one = flyingVehicle(1);
    DroneStatus two = flyingVehicle(2);
    area->setShowVehicles(true);
    area->setTelemetry(stateWith({{1, one}, {2, two}}, 1));
    // The screen point is asked for after the telemetry, which may have moved the camera to
    // vehicle 1. A point worked out earlier could miss vehicle 2.
    QTest::mouseClick(area->mapView(), Qt::LeftButton, {}, screenOf(two).toPoint());
    settle();
    EXPECT_EQ(selected, (std::vector<int>{2}));
    EXPECT_TRUE(planning->events.empty());  // no map tap
}

TEST_F(MapAreaTest, ReconPatrolsDrawTargetsButAPreviewDoesNot) {
    area->setTelemetry(stateWith({{1, flyingVehicle(1)}, {2, flyingVehicle(2)}}, 1));
    // The second field marks a preview: vehicle 1's patrol is one, so only the target of vehicle 2
    // gets a marker.
    area->setReconOverlays({ReconOverlay{{{24.0, 121.0}, {24.001, 121.0}}, false, 2, {24.0005, 121.0}},
                            ReconOverlay{{{24.0, 121.0}, {24.002, 121.0}}, true, 1, {24.001, 121.0}}});
    QStringList keys;
    for (MapMarker* marker : area->findChild<MarkerLayer*>(QStringLiteral("recon-targets"))->markers()) {
        keys << marker->objectName();
    }
    EXPECT_EQ(keys, (QStringList{"recon-target-2"}));
}

}  // namespace
}  // namespace kestrix

namespace kestrix {
namespace {

// Pointer events on a waypoint's disc, as the map view receives them: a press that moves less
// than 8 px is a tap; 8 px starts a drag from the press point; other buttons start nothing.
class MapAreaPointerTest : public MapAreaTest {
  protected:
    void SetUp() override {
        // The base has to build and show the area first, because the waypoint's coordinate is
        // worked out from the screen point of disc.
        MapAreaTest::SetUp();
        MissionPlanningState planningState;
        planningState.plan = MissionPlan::empty()
                                 .placeTakeoff(area->mapView()->toCoordinate(QPointF(300, 300)))
                                 .addWaypoint(area->mapView()->toCoordinate(disc));
        planning->push(planningState);
        settle();
    }
    // button is the one that changed, NoButton for a move, and buttons are those held after the
    // event, as Qt expects. sendEvent() delivers at once, so the map view has handled it on
    // return.
    void mouse(QEvent::Type type, QPointF local, Qt::MouseButton button, Qt::MouseButtons buttons) {
        MapView* view = area->mapView();
        QMouseEvent event(type, local, view->mapToGlobal(local), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }
    template <typename Event>
    std::size_t count() const {
        return static_cast<std::size_t>(std::count_if(planning->events.begin(), planning->events.end(),
                                                       [](const auto& e) { return std::holds_alternative<Event>(e); }));
    }

    const QPointF disc{400, 300};
};

TEST_F(MapAreaPointerTest, SevenPixelsIsATapEightStartADragFromThePressPoint) {
    const QPointF press = disc + QPointF(3, 2);
    mouse(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, press + QPointF(7, 0), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, press + QPointF(7, 0), Qt::LeftButton, Qt::NoButton);
    settle();
    ASSERT_EQ(planning->events.size(), 1u);
    EXPECT_EQ(std::get<MissionWaypointTapped>(planning->events[0]).index, 0);
    EXPECT_FALSE(area->draggedWaypointIndex());

    // Drops the tap, so that the counts that follow belong to the drag alone.
    planning->events.clear();
    mouse(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, press + QPointF(8, 0), Qt::NoButton, Qt::LeftButton);
    settle();
    EXPECT_EQ(area->draggedWaypointIndex(), 0);
    ASSERT_EQ(count<MissionWaypointMoved>(), 1u);
    // Started at the press point: the disc keeps its offset from the pointer.
    const auto& moved = std::get<MissionWaypointMoved>(planning->events.back());
    // The pointer is at (411, 302) and the press offset is (3, 2), so the disc shows at (408,
    // 300). An offset taken at the move instead would lose the first 8 px.
    EXPECT_LT(pixelDistance(area->mapView()->toScreen(moved.position), disc + QPointF(8, 0)), 1e-6);
    // This release ends a drag, so unlike the first one it must not count as a tap on the waypoint
    // or the map.
    mouse(QEvent::MouseButtonRelease, press + QPointF(8, 0), Qt::LeftButton, Qt::NoButton);
    settle();
    EXPECT_FALSE(area->draggedWaypointIndex());
    EXPECT_EQ(count<MissionWaypointTapped>(), 0u);
    EXPECT_EQ(count<MissionMapTapped>(), 0u);
}

TEST_F(MapAreaPointerTest, TheRightButtonOrTwoButtonsStartNothing) {
    // 30 px is well past the 8 px limit, so the button alone decides that no drag starts.
    mouse(QEvent::MouseButtonPress, disc, Qt::RightButton, Qt::RightButton);
    mouse(QEvent::MouseMove, disc + QPointF(30, 0), Qt::NoButton, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, disc + QPointF(30, 0), Qt::RightButton, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, disc, Qt::RightButton, Qt::RightButton);
    // The left button goes down while the right one is held. Nothing may come of it, even at the
    // left release, and the right button goes up last.
    mouse(QEvent::MouseButtonPress, disc, Qt::LeftButton, Qt::LeftButton | Qt::RightButton);
    mouse(QEvent::MouseMove, disc + QPointF(30, 0), Qt::NoButton, Qt::LeftButton | Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, disc + QPointF(30, 0), Qt::LeftButton, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, disc + QPointF(30, 0), Qt::RightButton, Qt::NoButton);
    settle();
    EXPECT_TRUE(planning->events.empty());
    EXPECT_FALSE(area->draggedWaypointIndex());
}

}  // namespace
}  // namespace kestrix
