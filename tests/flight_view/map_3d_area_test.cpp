/*
 * Checks the globe view, and the map that hosts it, against a fake scene that records the lists it
 * is sent and raises the events a globe would. Input comes in through the area's setters, the
 * planning bloc and the base map holder, waits for the event loop, and reaches the scene as whole
 * lists. Scene events go the other way and become planning events, guide calls or a base map
 * failure. The size of a recorded vector counts the sends and its back() is the last one, so
 * settle() has to run before sizes are compared.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

#include "fake_globe_scene.h"
#include "fake_holders.h"
#include "flight_view/guide_point_menu.h"
#include "flight_view/map_3d_area.h"
#include "flight_view/map_area.h"
#include "maps/satellite_tiles.h"
#include "maps/fake_basemap_holder.h"
#include "screenshot_support.h"
#include "telemetry_fixture.h"

namespace kestrix {
namespace {

using testing_support::FakePlanningBloc;
using testing_support::FakeScene;
using testing_support::PlainViewBuilder;
using testing_support::eventsOf;
using testing_support::flyingVehicle;
using testing_support::stateWith;

// Runs the event loop five times, so that work queued by one pass can still run in a later one
// before the result is read.
void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The area is built from the other members, so it is declared last: it is created after them and
// destroyed before them. The constructor settles, so each test starts with the first
// synchronisation already sent.
struct Map3DAreaTest : ::testing::Test {
    FakeScene scene;
    PlainViewBuilder builder;
    std::shared_ptr<FakePlanningBloc> planning = std::make_shared<FakePlanningBloc>();
    std::shared_ptr<test::FakeBasemapHolder> basemap = std::make_shared<test::FakeBasemapHolder>();
    Map3DArea area{scene, builder, planning, basemap};

    Map3DAreaTest() { settle(); }

    void pushPlan() {
        MissionPlan plan;
        plan.takeoff = MissionPoint::at({25.0, 121.0}, 30);
        plan.waypoints = {MissionPoint::at({25.1, 121.1}, 40), MissionPoint::at({25.2, 121.2}, 50)};
        planning->pushPlan(plan);
        settle();
    }
};

TEST_F(Map3DAreaTest, UnchangedListsAreNotSentAgain) {
    ASSERT_EQ(scene.markers.size(), 1u);
    ASSERT_EQ(scene.follows, (std::vector<std::optional<int>>{std::nullopt}));
    // Neither call changes what the scene shows, so no second list may follow and the sizes stay
    // at 1.
    area.setFollowSelected(false);
    area.setShowVehicles(false);
    settle();
    EXPECT_EQ(scene.markers.size(), 1u);
    EXPECT_EQ(scene.vehicles.size(), 1u);
    EXPECT_EQ(scene.follows.size(), 1u);
    // A plan does change the markers: exactly one more list goes out, holding the take-off and
    // both waypoints, and the take-off's position becomes the scene's reference.
    pushPlan();
    ASSERT_EQ(scene.markers.size(), 2u);
    EXPECT_EQ(scene.markers.back().size(), 3u);  // takeoff, wp:0, wp:1
    EXPECT_EQ(scene.references.back(), (GeoCoordinate{25.0, 121.0}));
}

TEST_F(Map3DAreaTest, DraggingAWaypointMovesItAndHighlightsItUntilTheEnd) {
    pushPlan();
    // Each drag event is passed on as a move of its own, with the index taken from the marker's
    // id: "wp:1" gives 1.
    scene.raise(Scene3DMarkerDragged{"wp:1", 25.3, 121.3});
    scene.raise(Scene3DMarkerDragged{"wp:1", 25.4, 121.4});
    settle();
    EXPECT_EQ(eventsOf<MissionWaypointMoved>(*planning),
              (std::vector<MissionWaypointMoved>{{1, {25.3, 121.3}}, {1, {25.4, 121.4}}}));
    ASSERT_EQ(area.draggingId(), QString("wp:1"));
    // Index 2 is wp:1, because the list starts with the take-off and wp:0.
    EXPECT_TRUE(scene.markers.back()[2].highlighted);
    scene.raise(Scene3DMarkerDragEnded{"wp:1"});
    settle();
    EXPECT_FALSE(area.draggingId());
    EXPECT_FALSE(scene.markers.back()[2].highlighted);

    // Dragging the take-off and tapping home lead to no event here, so the moves stay at 2 and the
    // only waypoint tap is index 0. The tap on open ground becomes a map tap.
    scene.raise(Scene3DMarkerDragged{"takeoff", 1, 2});
    scene.raise(Scene3DMarkerTapped{"home"});
    scene.raise(Scene3DMarkerTapped{"wp:0"});
    scene.raise(Scene3DMapTapped{25.5, 121.5});
    settle();
    EXPECT_EQ(eventsOf<MissionWaypointMoved>(*planning).size(), 2u);
    EXPECT_EQ(eventsOf<MissionWaypointTapped>(*planning), (std::vector<MissionWaypointTapped>{{0}}));
    EXPECT_EQ(eventsOf<MissionMapTapped>(*planning), (std::vector<MissionMapTapped>{{{25.5, 121.5}}}));
}

TEST_F(Map3DAreaTest, FatalFailuresGiveUpTheGlobeAndGuideTapsGoToTheGuide) {
    // The last field tells whether a failure is fatal. The first one is not and leaves the globe
    // alone, so the holder gets a single event, with the second one's code.
    scene.raise(Scene3DFailed{"dispatch_failed:setMarkers", "", false});
    scene.raise(Scene3DFailed{"missing_ion_token", "", true});
    settle();
    ASSERT_EQ(basemap->events.size(), 1u);
    EXPECT_EQ(std::get<BasemapGlobeFailed>(basemap->events[0].value).code, "missing_ion_token");

    std::vector<GeoCoordinate> guided;
    std::vector<int> flown;
    area.setGuideActions(MapGuideActions{[&](GeoCoordinate p) { guided.push_back(p); },
                                         [&](int id) { flown.push_back(id); }, {}, {}});
    // With guiding on, a tap that would otherwise become a MissionMapTapped goes to the guide
    // callback, and during raise() itself: no settle() comes before the check.
    area.setGuideEnabled(true);
    scene.raise(Scene3DMapTapped{25.5, 121.5});
    EXPECT_EQ(guided, (std::vector<GeoCoordinate>{{25.5, 121.5}}));
    EXPECT_TRUE(eventsOf<MissionMapTapped>(*planning).empty());

    area.setGuideDiscs({GuideDisc{true, false, false, QString("1"), {25.5, 121.5}, true, 1}});
    settle();
    EXPECT_TRUE(area.guideMenus().empty());  // no position reported yet
    // A menu needs both its disc and a screen position under the key "guide:1", which ends in the
    // disc's last number. An empty report takes the menu away again, as the end of the test shows.
    scene.raise(Scene3DScreenPositions{{{"guide:1", Scene3DScreenPoint{100, 200}}}});
    ASSERT_EQ(area.guideMenus().size(), 1u);
    GuidePointMenu* menu = area.guideMenus().at("guide:1");
    area.resize(800, 500);
    area.show();
    settle();
    test::saveScreenshot(area.grab().toImage(), "map_3d_area.png");
    EXPECT_EQ(menu->objectName(), "guide-menu-3d-guide:1");
    // The menu stands 24 px to the right of the reported point: 100 + 24.
    EXPECT_EQ(menu->x(), 124);
    scene.raise(Scene3DScreenPositions{});
    EXPECT_TRUE(area.guideMenus().empty());
}

// The main screen's map with the globe as the shown base map.
struct MapAreaGlobeTest : ::testing::Test {
    FakeScene scene;
    PlainViewBuilder builder;
    std::shared_ptr<FakePlanningBloc> planning = std::make_shared<FakePlanningBloc>();
    // Declared before basemap, whose initialiser reads it; members are built in the order of their
    // declaration.
    BasemapState globe = [] {
        BasemapState state;
        state.selected = BasemapKind::globe3d;
        return state;
    }();
    std::shared_ptr<test::FakeBasemapHolder> basemap = std::make_shared<test::FakeBasemapHolder>(globe);
    MapArea area{planning};

    // The globe needs two things: the scene and view builder from setGlobe(), and a holder whose
    // state selects globe3d from setBasemap().
    void showGlobe(QSize size) {
        area.resize(size);
        area.setGlobe(&scene, &builder);
        area.setBasemap(basemap, SatelliteTiles{});
    }
};

TEST_F(MapAreaGlobeTest, TheGlobeCoversTheMapOnlyWhileItIsTheShownBaseMap) {
    showGlobe(QSize(600, 400));
    ASSERT_NE(area.globeArea(), nullptr);
    EXPECT_EQ(area.globeArea()->geometry(), area.rect());
    area.setFollowSelected(false);
    settle();
    EXPECT_FALSE(scene.follows.empty());

    BasemapState satellite;
    satellite.selected = BasemapKind::satelliteOnline;
    basemap->put(satellite);
    // The area on its way out hears the globe no more.
    scene.raise(Scene3DMapTapped{25.5, 121.5});
    settle();
    EXPECT_EQ(area.globeArea(), nullptr);
    EXPECT_TRUE(eventsOf<MissionMapTapped>(*planning).empty());
    globe.globe3dIssue = Globe3dIssue::loadFailed;  // a failed globe shows the satellite map
    // globe3d is still the selected kind, so it is the issue alone that keeps the globe area away.
    basemap->put(globe);
    settle();
    EXPECT_EQ(area.globeArea(), nullptr);
}

// The main screen gives the map its inputs one by one after each telemetry update; the globe
// folds them into one synchronisation that sends only the lists that changed.
TEST_F(MapAreaGlobeTest, ATelemetryUpdateIsOneSyncThatSendsOnlyWhatChanged) {
    showGlobe(QSize(600, 400));
    area.setShowVehicles(true);
    TrackMap tracks{{1, {{24.0, 120.0}, {24.1, 120.1}}}};
    area.setTracks(tracks, {});
    area.setTelemetry(stateWith({{1, flyingVehicle(1)}}, 1));
    settle();
    Map3DArea* globeArea = area.globeArea();
    ASSERT_NE(globeArea, nullptr);

    for (int update = 0; update < 3; ++update) {
        const int syncs = globeArea->syncCount();
        const std::size_t vehicles = scene.vehicles.size();
        const std::size_t markers = scene.markers.size();
        const std::size_t polylines = scene.polylines.size();
        DroneStatus vehicle = flyingVehicle(1);
        // Each round starts from a new flyingVehicle(1), so the offsets are 0.0001, 0.0002 and
        // 0.0003. With plain update the first would be 0, the position already sent, and no
        // vehicle list would go out.
        vehicle.position->latitude += (update + 1) * 0.0001;
        // What the main screen hands the map after one update, in its order.
        area.setTracks(tracks, {});
        area.setShowVehicles(true);
        area.setFollowSelected(true);
        area.setControlsInset(8.0);
        area.setTelemetry(stateWith({{1, vehicle}}, 1));
        area.setGuideEnabled(true);
        area.setGuideDiscs({});
        settle();
        // Seven setters were called, but the work waits for the event loop, so the count rises by
        // one only.
        EXPECT_EQ(globeArea->syncCount(), syncs + 1);
        EXPECT_EQ(scene.vehicles.size(), vehicles + 1);  // the vehicle moved
        EXPECT_EQ(scene.markers.size(), markers);
        EXPECT_EQ(scene.polylines.size(), polylines);
    }
    // A new track point sends the lines, and only them.
    tracks[1].push_back({24.2, 120.2});
    const std::size_t vehicles = scene.vehicles.size();
    const std::size_t polylines = scene.polylines.size();
    area.setTracks(tracks, {});
    settle();
    EXPECT_EQ(scene.polylines.size(), polylines + 1);
    EXPECT_EQ(scene.polylines.back()[0].points.size(), 3u);
    EXPECT_EQ(scene.vehicles.size(), vehicles);
}

// A press on a guide menu's button, telemetry updates (and the globe's new screen positions)
// before the release, and the button still acts: the menu is moved, not made anew.
TEST_F(MapAreaGlobeTest, AGuideMenuPressSurvivesTelemetryUpdatesUntilItsRelease) {
    showGlobe(QSize(800, 500));
    std::vector<int> flown, recons, cancels;
    area.setGuideActions(MapGuideActions{{}, [&](int id) { flown.push_back(id); },
                                         [&](int id) { recons.push_back(id); },
                                         [&](int id) { cancels.push_back(id); }});
    area.setShowVehicles(true);
    area.setGuideEnabled(true);
    const GuideDisc disc{true, true, false, std::nullopt, {24.79, 120.99}, true, 1};
    area.setGuideDiscs({disc});
    area.show();
    settle();
    scene.raise(Scene3DScreenPositions{{{"guide:1", Scene3DScreenPoint{300, 200}}}});
    Map3DArea* globeArea = area.globeArea();
    ASSERT_NE(globeArea, nullptr);
    ASSERT_EQ(globeArea->guideMenus().size(), 1u);
    GuidePointMenu* menu = globeArea->guideMenus().at("guide:1");

    struct Case {
        const char* button;
        const std::vector<int>* calls;
    };
    for (const Case& c : {Case{"guide-fly", &flown}, Case{"guide-recon", &recons}, Case{"guide-cancel", &cancels}}) {
        SCOPED_TRACE(c.button);
        auto* button = menu->findChild<QPushButton*>(c.button);
        ASSERT_NE(button, nullptr);
        // Only the press: a button acts when the release reaches the same button, so a menu
        // rebuilt in between would lose the click.
        QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
        for (int update = 0; update < 5; ++update) {
            DroneStatus vehicle = flyingVehicle(1);
            vehicle.position->latitude += update * 0.0001;
            area.setTelemetry(stateWith({{1, vehicle}}, 1));
            GuideDisc relabelled = disc;
            // The label comes and goes and the point shifts by 1 px, so discs and positions really
            // change. The last round, update 4, is even and leaves y at 200, which the position
            // check after the loop relies on.
            relabelled.label = update % 2 ? std::optional<QString>("1") : std::nullopt;
            area.setGuideDiscs({relabelled});
            scene.raise(Scene3DScreenPositions{{{"guide:1", Scene3DScreenPoint{300, 200.0 + (update % 2)}}}});
            settle();
        }
        ASSERT_EQ(globeArea->guideMenus().at("guide:1"), menu);
        QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
        EXPECT_EQ(*c.calls, std::vector<int>{1});
    }
    // x is 300 + 24, and the menu is centred on the point's height.
    EXPECT_EQ(menu->pos(), QPoint(324, qRound(200 - menu->height() / 2.0)));
    test::saveScreenshot(area.grab().toImage(), "map_3d_guide_menu.png");

    // A disc that no longer offers reconnaissance gets a menu of its own buttons.
    GuideDisc flyOnly = disc;
    flyOnly.canRecon = false;
    area.setGuideDiscs({flyOnly});
    settle();
    // Looked up again by key, because the earlier menu pointer may no longer be valid.
    ASSERT_EQ(globeArea->guideMenus().size(), 1u);
    EXPECT_EQ(globeArea->guideMenus().at("guide:1")->buttonCount(), 2);
    EXPECT_EQ(globeArea->guideMenus().at("guide:1")->findChild<QPushButton*>("guide-recon"), nullptr);
}

}  // namespace
}  // namespace kestrix
