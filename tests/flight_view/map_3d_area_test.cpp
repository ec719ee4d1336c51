#include <gtest/gtest.h>

#include <QCoreApplication>

#include "fake_holders.h"
#include "flight_view/guide_point_menu.h"
#include "flight_view/map_3d_area.h"
#include "flight_view/map_area.h"
#include "maps/satellite_tiles.h"
#include "maps/fake_basemap_holder.h"
#include "screenshot_support.h"

namespace kestrix {
namespace {

using testing_support::FakePlanningBloc;
using testing_support::eventsOf;

// Counts what the area hands the scene; the test raises the page's events.
class FakeScene final : public MapScene3D {
  public:
    void setVehicles(std::vector<Scene3DVehicle> v) override { vehicles.push_back(std::move(v)); }
    void setMarkers(std::vector<Scene3DMarker> m) override { markers.push_back(std::move(m)); }
    void setPolylines(std::vector<Scene3DPolyline> p) override { polylines.push_back(std::move(p)); }
    void setGroundReference(std::optional<GeoCoordinate> r) override { references.push_back(r); }
    void followVehicle(std::optional<int> id) override { follows.push_back(id); }
    void zoom(int steps) override { zooms.push_back(steps); }
    Stream<Scene3DEvent> events() const override { return _events.stream(); }
    void raise(const Scene3DEvent& e) { _events.add(e); }

    std::vector<std::vector<Scene3DVehicle>> vehicles;
    std::vector<std::vector<Scene3DMarker>> markers;
    std::vector<std::vector<Scene3DPolyline>> polylines;
    std::vector<std::optional<GeoCoordinate>> references;
    std::vector<std::optional<int>> follows;
    std::vector<int> zooms;

  private:
    StreamController<Scene3DEvent> _events{StreamOptions{.broadcast = true, .sync = true}};
};

class PlainViewBuilder final : public EmbeddedViewBuilder {
  public:
    QWidget* build(QWidget* parent) override { return new QWidget(parent); }
};

void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

struct Map3DAreaTest : ::testing::Test {
    FakeScene scene;
    PlainViewBuilder builder;
    std::shared_ptr<FakePlanningBloc> planning = std::make_shared<FakePlanningBloc>();
    std::shared_ptr<test::FakeBasemapHolder> basemap = std::make_shared<test::FakeBasemapHolder>();
    Map3DArea area{scene, builder, planning, basemap};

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
    area.setFollowSelected(false);
    area.setShowVehicles(false);
    EXPECT_EQ(scene.markers.size(), 1u);
    EXPECT_EQ(scene.vehicles.size(), 1u);
    EXPECT_EQ(scene.follows.size(), 1u);
    pushPlan();
    ASSERT_EQ(scene.markers.size(), 2u);
    EXPECT_EQ(scene.markers.back().size(), 3u);  // takeoff, wp:0, wp:1
    EXPECT_EQ(scene.references.back(), (GeoCoordinate{25.0, 121.0}));
}

TEST_F(Map3DAreaTest, DraggingAWaypointMovesItAndHighlightsItUntilTheEnd) {
    pushPlan();
    scene.raise(Scene3DMarkerDragged{"wp:1", 25.3, 121.3});
    scene.raise(Scene3DMarkerDragged{"wp:1", 25.4, 121.4});
    settle();
    EXPECT_EQ(eventsOf<MissionWaypointMoved>(*planning),
              (std::vector<MissionWaypointMoved>{{1, {25.3, 121.3}}, {1, {25.4, 121.4}}}));
    ASSERT_EQ(area.draggingId(), QString("wp:1"));
    EXPECT_TRUE(scene.markers.back()[2].highlighted);
    scene.raise(Scene3DMarkerDragEnded{"wp:1"});
    EXPECT_FALSE(area.draggingId());
    EXPECT_FALSE(scene.markers.back()[2].highlighted);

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
    scene.raise(Scene3DFailed{"dispatch_failed:setMarkers", "", false});
    scene.raise(Scene3DFailed{"missing_ion_token", "", true});
    settle();
    ASSERT_EQ(basemap->events.size(), 1u);
    EXPECT_EQ(std::get<BasemapGlobeFailed>(basemap->events[0].value).code, "missing_ion_token");

    std::vector<GeoCoordinate> guided;
    std::vector<int> flown;
    area.setGuideActions(MapGuideActions{[&](GeoCoordinate p) { guided.push_back(p); },
                                         [&](int id) { flown.push_back(id); }, {}, {}});
    area.setGuideEnabled(true);
    scene.raise(Scene3DMapTapped{25.5, 121.5});
    EXPECT_EQ(guided, (std::vector<GeoCoordinate>{{25.5, 121.5}}));
    EXPECT_TRUE(eventsOf<MissionMapTapped>(*planning).empty());

    area.setGuideDiscs({GuideDisc{true, false, false, QString("1"), {25.5, 121.5}, true, 1}});
    EXPECT_TRUE(area.guideMenus().empty());  // no position reported yet
    scene.raise(Scene3DScreenPositions{{{"guide:1", Scene3DScreenPoint{100, 200}}}});
    ASSERT_EQ(area.guideMenus().size(), 1u);
    GuidePointMenu* menu = area.guideMenus().at("guide:1");
    area.resize(800, 500);
    area.show();
    settle();
    test::saveScreenshot(area.grab().toImage(), "map_3d_area.png");
    EXPECT_EQ(menu->objectName(), "guide-menu-3d-guide:1");
    EXPECT_EQ(menu->x(), 124);
    scene.raise(Scene3DScreenPositions{});
    EXPECT_TRUE(area.guideMenus().empty());
}

TEST(MapAreaGlobeTest, TheGlobeCoversTheMapOnlyWhileItIsTheShownBaseMap) {
    FakeScene scene;
    PlainViewBuilder builder;
    auto planning = std::make_shared<FakePlanningBloc>();
    BasemapState globe;
    globe.selected = BasemapKind::globe3d;
    auto basemap = std::make_shared<test::FakeBasemapHolder>(globe);
    MapArea area(planning);
    area.resize(600, 400);
    area.setGlobe(&scene, &builder);
    area.setBasemap(basemap, SatelliteTiles{});
    ASSERT_NE(area.globeArea(), nullptr);
    EXPECT_EQ(area.globeArea()->geometry(), area.rect());
    area.setFollowSelected(false);
    EXPECT_FALSE(scene.follows.empty());

    BasemapState satellite;
    satellite.selected = BasemapKind::satelliteOnline;
    basemap->put(satellite);
    settle();
    EXPECT_EQ(area.globeArea(), nullptr);
    globe.globe3dIssue = Globe3dIssue::loadFailed;  // a failed globe shows the satellite map
    basemap->put(globe);
    settle();
    EXPECT_EQ(area.globeArea(), nullptr);
}

}  // namespace
}  // namespace kestrix
