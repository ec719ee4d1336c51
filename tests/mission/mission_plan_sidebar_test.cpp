// The plan sidebar: which rows it lists for a plan and what they hold, how selection and
// open rows survive a new plan, and that every edit hands over a whole plan.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include "mission/mission_altitude_field.h"
#include "mission/mission_camera_fields.h"
#include "mission/mission_dropdown_field.h"
#include "mission/mission_field_look.h"
#include "mission/mission_plan_sidebar.h"
#include "mission/mission_slider_field.h"
#include "mission/mission_speed_field.h"

namespace kestrix {
namespace {

// Takes offsets in degrees from 25.0, 121.5: at(0.001, 0) is 25.001, 121.5, which turns up again
// in the first route point's row key.
GeoCoordinate at(double dLat, double dLon) { return {25.0 + dLat, 121.5 + dLon}; }

// Gives one row of each sort: take-off at row 0, a plain waypoint at 1, a loiter at 2, the landing
// at 3 and return home at 4.
MissionPlan fullPlan() {
    MissionPlan plan = MissionPlan::empty()
                           .placeTakeoff(at(0, 0))
                           .addWaypoint(at(0.001, 0))
                           .addWaypoint(at(0.002, 0.001));
    // The 2 is a row number, not an index into the waypoints; with the take-off at row 0 it means
    // waypoints[1].
    plan = plan.updateKind(2, MissionPointKind::loiter);
    plan = plan.placeLanding(at(0.003, 0.001)).addReturnHome();
    return plan;
}

// The sidebar in a window; each reported plan is kept and shown back, as the state holder does.
struct Harness {
    QWidget window;
    std::vector<MissionPlan> reported;
    // The callback holds this Harness by pointer, so a Harness must not be copied or moved. It
    // calls setPlan while the sidebar is still inside the edit that reported the plan, so the
    // sidebar has to cope with its rows being refreshed before that edit returns.
    MissionPlanSidebar* sidebar = new MissionPlanSidebar(
        [this](const MissionPlan& plan) {
            reported.push_back(plan);
            sidebar->setPlan(plan);
        },
        &window);
    Harness() {
        window.resize(320, 700);
        sidebar->setGeometry(0, 0, 300, 700);
        window.show();
    }
    std::vector<QString> titles() const {
        std::vector<QString> titles;
        for (MissionSidebarRow* row : sidebar->rows()) titles.push_back(row->content().title);
        return titles;
    }
    // Looked up anew at each call: a changed key brings a new row, so a pointer kept across an
    // edit is good only while the key stays the same.
    MissionSidebarRow* row(int i) const { return sidebar->rows().at(static_cast<std::size_t>(i)); }
};

TEST(MissionPlanSidebar, AnEmptyPlanShowsOnlyItsText) {
    Harness h;
    EXPECT_TRUE(h.sidebar->rows().empty());
    EXPECT_TRUE(h.sidebar->emptyText()->isVisibleTo(h.sidebar));
    EXPECT_EQ(h.sidebar->emptyText()->text(), "尚無任務航點");
}

TEST(MissionPlanSidebar, ListsTakeoffWaypointsLoiterLandingAndReturnInOrder) {
    Harness h;
    h.sidebar->setPlan(fullPlan());
    EXPECT_FALSE(h.sidebar->emptyText()->isVisibleTo(h.sidebar));
    // Titles number the points with the take-off as 1, so waypoints[0] is 2 and waypoints[1] is 3.
    const std::vector<QString> expected{"起飛點", "一般航點 2", "盤旋 3", "降落點", "返家點"};
    EXPECT_EQ(h.titles(), expected);
    EXPECT_EQ(h.row(0)->content().key, "takeoff");
    // Built from the position, so moving the point changes it, while a change of kind does not.
    EXPECT_EQ(h.row(1)->content().key, "waypoint-25.001-121.5-1");
    EXPECT_EQ(h.row(3)->content().key, "landing");
    EXPECT_EQ(h.row(4)->content().key, "return-home");

    // Return home: only the altitude, which is the plan's return altitude; notes elsewhere.
    MissionSidebarRow* ret = h.row(4);
    ret->tapHeader();
    EXPECT_TRUE(ret->kindField()->isHidden() || !ret->kindField()->isVisibleTo(ret));
    EXPECT_FALSE(ret->speedField()->isVisibleTo(ret));
    EXPECT_EQ(ret->altitudeField()->text(), "30");
    ret->altitudeField()->box()->setFocus();
    // Without the selection the typed digits would join the 30 already in the box. No Enter
    // follows, so the field has to report while the user types.
    ret->altitudeField()->box()->selectAll();
    QTest::keyClicks(ret->altitudeField()->box(), "55");
    ASSERT_FALSE(h.reported.empty());
    EXPECT_DOUBLE_EQ(h.reported.back().returnAltitudeM, 55.0);
    ret->setTab(MissionRowTab::camera);
    EXPECT_EQ(ret->tabNote(), "此點位無相機設定");
    ret->setTab(MissionRowTab::adjust);
    EXPECT_EQ(ret->tabNote(), "此點位無可調整項目");

    // Take-off: camera fields, nothing to adjust.
    MissionSidebarRow* takeoff = h.row(0);
    takeoff->tapHeader();
    takeoff->setTab(MissionRowTab::camera);
    EXPECT_EQ(takeoff->tabNote(), "");
    EXPECT_TRUE(takeoff->cameraFields()->isVisibleTo(takeoff));
    takeoff->setTab(MissionRowTab::adjust);
    EXPECT_EQ(takeoff->tabNote(), "此點位無可調整項目");
}

TEST(MissionPlanSidebar, SwitchingToLoiterSwapsYawForRadiusAndADragClosesTheRow) {
    Harness h;
    h.sidebar->setPlan(fullPlan());
    MissionSidebarRow* row = h.row(1);
    row->tapHeader();
    row->setTab(MissionRowTab::adjust);
    EXPECT_TRUE(row->yawField()->isVisibleTo(row));
    EXPECT_FALSE(row->radiusField()->isVisibleTo(row));
    EXPECT_EQ(row->holdField()->findChild<QLabel*>()->text(), "停留");

    row->kindField()->choose(int(MissionPointKind::loiter));
    // One choice, one report: refreshing the fields from the plan shown back must not set off
    // another.
    ASSERT_EQ(h.reported.size(), 1u);
    EXPECT_EQ(h.reported.back().waypoints[0].kind, MissionPointKind::loiter);
    // Same key: the row stays open on its tab.
    ASSERT_EQ(h.row(1), row);
    EXPECT_TRUE(row->isExpanded());
    EXPECT_EQ(row->tab(), MissionRowTab::adjust);
    EXPECT_EQ(row->content().title, "盤旋 2");
    EXPECT_FALSE(row->yawField()->isVisibleTo(row));
    EXPECT_TRUE(row->radiusField()->isVisibleTo(row));
    EXPECT_TRUE(row->counterClockwiseBox()->isVisibleTo(row));
    EXPECT_EQ(row->holdField()->findChild<QLabel*>()->text(), "盤旋");

    // Moved on the map: a new row, closed, on the settings tab.
    h.sidebar->setPlan(h.reported.back().moveWaypoint(0, at(0.0015, 0.0005)));
    EXPECT_FALSE(h.row(1)->isExpanded());
    EXPECT_EQ(h.row(1)->tab(), MissionRowTab::settings);
}

TEST(MissionPlanSidebar, YawAndDelayBoxesReportZeroFiveAndNone) {
    Harness h;
    h.sidebar->setPlan(fullPlan());
    MissionSidebarRow* row = h.row(1);
    row->tapHeader();
    row->setTab(MissionRowTab::adjust);
    // While unset, the fields still show a starting value, 0.0 and 5, and ticking the box puts
    // exactly that value in the plan.
    EXPECT_EQ(row->yawField()->text(), "0.0");
    EXPECT_FALSE(row->yawField()->fieldEnabled());
    EXPECT_EQ(row->delayField()->text(), "5");
    emit row->yawField()->enabledChanged(true);
    EXPECT_EQ(h.reported.back().waypoints[0].yawDeg, std::optional<double>(0.0));
    emit row->delayField()->enabledChanged(true);
    EXPECT_EQ(h.reported.back().waypoints[0].delayS, std::optional<double>(5.0));
    EXPECT_TRUE(h.row(1)->delayField()->fieldEnabled());
    // Unticking stores no value rather than 0, since the plan refuses a delay of 0.
    emit h.row(1)->delayField()->enabledChanged(false);
    EXPECT_EQ(h.reported.back().waypoints[0].delayS, std::nullopt);
}

TEST(MissionPlanSidebar, SelectionFollowsTapsAndDeletes) {
    Harness h;
    h.sidebar->setPlan(fullPlan());
    h.row(2)->tapHeader();
    EXPECT_EQ(h.sidebar->selectedIndex(), 2);
    EXPECT_TRUE(h.row(2)->content().selected);
    EXPECT_TRUE(h.row(2)->isExpanded());
    h.row(2)->tapHeader();  // a second tap closes it and keeps it selected
    EXPECT_FALSE(h.row(2)->isExpanded());
    EXPECT_EQ(h.sidebar->selectedIndex(), 2);

    // Deleting another row keeps the index, which now marks the next item.
    h.row(1)->onDelete();
    EXPECT_EQ(h.sidebar->selectedIndex(), 2);
    EXPECT_EQ(h.row(2)->content().title, "降落點");
    EXPECT_TRUE(h.row(2)->content().selected);
    // Deleting the selected row clears the selection.
    h.row(2)->onDelete();
    EXPECT_EQ(h.sidebar->selectedIndex(), std::nullopt);

    // Deleting the take-off empties the plan.
    h.row(0)->onDelete();
    EXPECT_EQ(h.reported.back(), MissionPlan::empty());
    EXPECT_TRUE(h.sidebar->rows().empty());
}

TEST(MissionPlanSidebar, ARefusedEditStillHandsOverTheUnchangedPlan) {
    Harness h;
    const MissionPlan plan = fullPlan();
    h.sidebar->setPlan(plan);
    MissionSidebarRow* row = h.row(1);
    row->tapHeader();
    row->setTab(MissionRowTab::camera);
    CameraSettings invalid;
    invalid.action = CameraAction::takePhotosByTime;
    invalid.photoIntervalS = 0;
    emit row->cameraFields()->changed(invalid);
    // A report is no proof of a change: the plan answers a refused edit with an equal plan and the
    // sidebar passes that on, so a receiver that cares must compare.
    ASSERT_EQ(h.reported.size(), 1u);
    EXPECT_EQ(h.reported.back(), plan);
}

TEST(MissionPlanSidebar, TheLandingRowTakesZeroAltitudeAndSpeed) {
    Harness h;
    h.sidebar->setPlan(fullPlan());
    MissionSidebarRow* landing = h.row(3);
    landing->tapHeader();
    EXPECT_EQ(landing->altitudeField()->text(), "0");
    EXPECT_EQ(landing->altitudeField()->errorText(), "");
    landing->altitudeField()->box()->setFocus();
    landing->altitudeField()->box()->selectAll();
    // The landing accepts altitudes of zero and below, unlike the other rows. The minus sign typed
    // first is not yet a number, so the field must bear it until the 3 follows.
    QTest::keyClicks(landing->altitudeField()->box(), "-3");
    EXPECT_DOUBLE_EQ(h.reported.back().landing->altitudeM, -3.0);
    emit landing->speedField()->useSpeedChanged(true);
    EXPECT_TRUE(h.reported.back().landing->useSpeed);
}

}  // namespace
}  // namespace kestrix
