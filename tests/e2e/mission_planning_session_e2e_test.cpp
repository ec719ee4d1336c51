// A planning session in the real program as the operator goes through it: points placed by
// map taps, a route point turned into a loiter in the sidebar, one dragged, one deleted from
// its row, the delete question opened and declined, and the plan exported.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "event_wait.h"
#include "flight_view/logo_menu.h"
#include "flight_view/map_area.h"
#include "flight_view/map_page.h"
#include "flight_view/planning_toolbar.h"
#include "maps/map_view.h"
#include "mission/mission_camera_fields.h"
#include "mission/mission_delete_dialog.h"
#include "mission/mission_dropdown_field.h"
#include "mission/mission_plan_sidebar.h"
#include "mission/mission_planning_bloc.h"
#include "mission/qgc_plan_codec.h"
#include "program_rig.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;

// Stands in for the file dialogs, so an export needs no window to be answered. Opening reports
// that no file was chosen; saving keeps the text for the test to compare and reports success.
class SavingPlanFileDialogs : public PlanFileDialogs {
  public:
    std::vector<QString> saved;
    QCoro::Task<std::optional<MissionPlan>> open() override { co_return std::nullopt; }
    QCoro::Task<bool> save(QString text) override {
        saved.push_back(text);
        co_return true;
    }
};

// Builds the program anew for each test. The raw page and map pointers are borrowed from it and
// must not be used after TearDown resets it.
class MissionPlanningSession : public ::testing::Test {
  protected:
    void SetUp() override {
        app = std::make_unique<ProgramRig>(QSize(1280, 800));
        // A fatal failure here leaves SetUp, and the test body is skipped, so the pointers below
        // are taken from a program that is ready.
        ASSERT_TRUE(app->ready());
        page = app->page;
        planning = app->planning;
        map = page->mapView();
        page->planningToolbar()->setFileDialogs(dialogs);
    }
    void TearDown() override { app.reset(); }

    void tap(const char* label) { ASSERT_TRUE(app->tapRow(QString::fromUtf8(label))) << label; }
    // Delivers the event synchronously to the map. `button` is the one that changed and `buttons`
    // those held afterwards: left and left for a press, none and left for a move, left and none
    // for a release.
    void mouse(QEvent::Type type, QPointF local, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, local, map->mapToGlobal(local), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(map, &event);
    }
    // A tap on the map at a point of the view, waiting until the state holder took it.
    void tapMap(QPointF local) {
        // The plan is copied before the press, since the change may arrive later. A tap that
        // leaves the plan equal fails after 3 s, so this suits only taps that place something.
        const MissionPlan before = planning->state().plan;
        mouse(QEvent::MouseButtonPress, local, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, local, Qt::LeftButton, Qt::NoButton);
        ASSERT_TRUE(waitUntil([&] { return planning->state().plan != before; }, 3s));
    }
    std::size_t planWaypoints() const { return planning->state().plan.waypoints.size(); }

    std::unique_ptr<ProgramRig> app;
    MapPage* page = nullptr;
    MapView* map = nullptr;
    std::shared_ptr<MissionPlanningBloc> planning;
    std::shared_ptr<SavingPlanFileDialogs> dialogs = std::make_shared<SavingPlanFileDialogs>();
};

TEST_F(MissionPlanningSession, TakeoffRouteLoiterLandingReturnDragDeleteAndExport) {
    ASSERT_TRUE(app->openMenu(QStringLiteral("任務規劃")));
    MissionPlanSidebar* sidebar = page->planSidebar();
    ASSERT_TRUE(sidebar->isVisible());
    // The map taps below are offsets from this point, 150 px left of the view's middle; a map 1280
    // px wide would give x = 490.
    const QPointF centre(map->width() / 2.0 - 150, map->height() / 2.0);
    app->screenshot(QStringLiteral("planning-01-empty"));

    tap("起飛點");
    // The map tap has to wait for the picking state, or it could arrive before the program expects
    // a takeoff point.
    ASSERT_TRUE(waitUntil([&] { return planning->state().isPickingTakeoff; }, 2s));
    app->screenshot(QStringLiteral("planning-02-picking-takeoff"));
    tapMap(centre + QPointF(-200, 150));
    ASSERT_TRUE(planning->state().plan.takeoff);

    tap("一般航點");
    ASSERT_TRUE(waitUntil([&] { return planning->state().isPickingWaypoint; }, 2s));
    // Picking stays on between points, so one press of the button serves four taps. Waiting inside
    // tapMap keeps the waypoints in the order of this list.
    for (QPointF p : {QPointF(-120, 0), QPointF(0, -120), QPointF(140, -60), QPointF(160, 80)}) tapMap(centre + p);
    ASSERT_EQ(planWaypoints(), 4u);
    tap("降落點");
    ASSERT_TRUE(waitUntil([&] { return planning->state().isPickingLanding; }, 2s));
    tapMap(centre + QPointF(40, 180));
    ASSERT_TRUE(planning->state().plan.landing);
    tap("返家點");
    // The return home needs no tap on the map; choosing the entry sets it in the plan.
    ASSERT_TRUE(waitUntil([&] { return planning->state().plan.hasReturnHome; }, 2s));

    // The fourth route point becomes a loiter through its row.
    ASSERT_TRUE(waitUntil([&] { return sidebar->rows().size() == 7; }, 2s));
    // Seven rows are the takeoff, four waypoints, the landing and the return home. The takeoff
    // comes first, so row 4 belongs to waypoints[3].
    MissionSidebarRow* fourth = sidebar->rows()[4];
    app->click(fourth->header());
    ASSERT_TRUE(fourth->isExpanded());
    fourth->kindField()->choose(int(MissionPointKind::loiter));
    ASSERT_TRUE(waitUntil([&] { return planning->state().plan.waypoints[3].kind == MissionPointKind::loiter; }, 2s));
    // The number in the title is the row's index plus one, 4 + 1 = 5, not the position among the
    // waypoints.
    EXPECT_EQ(sidebar->rows()[4]->content().title, "盤旋 5");
    app->screenshot(QStringLiteral("planning-03-full-plan-loiter-row"));
    sidebar->rows()[4]->setTab(MissionRowTab::adjust);
    app->screenshot(QStringLiteral("planning-03b-loiter-adjust"));
    app->click(sidebar->rows()[4]->header());
    MissionSidebarRow* takeoff = sidebar->rows()[0];
    app->click(takeoff->header());
    takeoff->setTab(MissionRowTab::camera);
    CameraSettings timed;
    timed.action = CameraAction::takePhotosByTime;
    timed.setGimbal = true;
    timed.gimbalPitchDeg = -45;
    // Emitting the signal directly skips the single controls and exercises the path from the
    // camera fields to the plan. The wait below compares the whole settings value.
    emit takeoff->cameraFields()->changed(timed);
    ASSERT_TRUE(waitUntil([&] { return planning->state().plan.takeoff->camera == timed; }, 2s));
    app->screenshot(QStringLiteral("planning-03c-takeoff-camera"));
    app->click(takeoff->header());

    // Drag the second route point 60 px to the right.
    const GeoCoordinate before = planning->state().plan.waypoints[1].position;
    // The stored position is turned back into view coordinates so that the press lands on the
    // point itself.
    const QPointF grab = map->toScreen(before);
    mouse(QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    // Six moves of 10 px end at 60 px, the place of the release, so the drag passes through
    // intermediate positions instead of jumping.
    for (int step = 1; step <= 6; ++step) {
        mouse(QEvent::MouseMove, grab + QPointF(10 * step, 0), Qt::NoButton, Qt::LeftButton);
    }
    app->screenshot(QStringLiteral("planning-04-dragging"));
    mouse(QEvent::MouseButtonRelease, grab + QPointF(60, 0), Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(waitUntil([&] { return planning->state().plan.waypoints[1].position != before; }, 2s));
    // The new position went from pixels to coordinates and back, hence a tolerance of 1.5 px. The
    // unchanged count below shows that the drag moved a point and added none.
    EXPECT_NEAR(map->toScreen(planning->state().plan.waypoints[1].position).x(), grab.x() + 60, 1.5);
    EXPECT_EQ(planWaypoints(), 4u);

    // Delete the first route point from its row.
    app->click(sidebar->rows()[1]->deleteButton());
    // Row 1 was waypoints[0], so four waypoints become three. The sidebar is awaited separately,
    // its rows going from seven to six.
    ASSERT_TRUE(waitUntil([&] { return planWaypoints() == 3; }, 2s));
    ASSERT_TRUE(waitUntil([&] { return sidebar->rows().size() == 6; }, 2s));
    app->screenshot(QStringLiteral("planning-05-after-delete"));

    // The whole-plan delete asks first; "否" keeps the plan.
    const MissionPlan kept = planning->state().plan;
    tap("刪除航點");
    MissionDeleteDialog* dialog = nullptr;
    // The condition assigns `dialog` as it searches, so the pointer is not null once the assertion
    // has passed.
    ASSERT_TRUE(waitUntil([&] { return (dialog = page->window()->findChild<MissionDeleteDialog*>()) != nullptr; }, 3s));
    app->screenshot(QStringLiteral("planning-06-delete-question"));
    app->click(dialog->cancelButton());
    // A deletion made by mistake could arrive late; comparing at once might pass before it shows.
    app->pause(200ms);
    EXPECT_EQ(planning->state().plan, kept);

    // The export entry is tapped in the planning menu, which is reopened only if the page has left
    // it.
    if (page->menu() != LogoMenu::missionPlanning) {
        ASSERT_TRUE(app->openMenu(QStringLiteral("任務規劃")));
    }
    tap("匯出");
    EXPECT_TRUE(app->snackShown(QStringLiteral("航點已匯出")));
    ASSERT_EQ(dialogs->saved.size(), 1u);
    // The expected text comes from the same codec, so this proves that the kept plan reached the
    // dialog whole, not that the format itself is right.
    EXPECT_EQ(dialogs->saved[0], missionPlanToQgcPlan(kept, kQgcFirmwarePx4));
    app->screenshot(QStringLiteral("planning-07-exported"));
}

}  // namespace
}  // namespace kestrix::e2e
