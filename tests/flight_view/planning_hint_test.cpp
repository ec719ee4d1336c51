// The planning hint over the map: which text it shows, where it stands, that taps go through
// it to the map; and the delete row of the planning menu asking with the real dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/fake_clock.h"
#include "fake_holders.h"
#include "flight_view/failure_banner.h"
#include "flight_view/logo_menu.h"
#include "flight_view/map_page.h"
#include "flight_view/planning_hint.h"
#include "maps/map_view.h"
#include "mission/mission_delete_dialog.h"
#include "mission/mission_hint_banner.h"
#include "screenshot_support.h"
#include "telemetry_fixture.h"

namespace kestrix {
namespace {

using testing_support::eventsOf;
using testing_support::FakeLinkBloc;
using testing_support::FakePlanningBloc;
using testing_support::FakeTelemetryBloc;
using testing_support::flyingVehicle;
using testing_support::stateWith;

// The texts are spelled out here instead of being taken from the code under test, so a changed
// wording fails these tests.
const QString kWaypointHint = QStringLiteral("請在地圖上點擊任一點以新增一般航點");
const QString kTakeoffHint = QStringLiteral("請在地圖上點擊任一點作為起飛點");
const QString kLandingHint = QStringLiteral("請在地圖上點擊任一點作為降落點");

// Runs several rounds because handling one event can post another, such as a layout pass after a
// show; one round could leave the page half updated.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        // processEvents leaves deferred deletions alone, so they are sent by hand. An object
        // released with deleteLater is then gone when this returns.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A real page over fake state holders: tests push states in and read the recorded events back out.
// The page is the last member, so it is built after the holders and the clock it is given and
// destroyed before them.
struct HintHarness {
    std::shared_ptr<FakeTelemetryBloc> telemetry = std::make_shared<FakeTelemetryBloc>();
    std::shared_ptr<FakeLinkBloc> link = std::make_shared<FakeLinkBloc>();
    std::shared_ptr<FakePlanningBloc> planning = std::make_shared<FakePlanningBloc>();
    FakeClock clock;
    std::unique_ptr<MapPage> page =
        std::make_unique<MapPage>(telemetry, link, planning, nullptr, nullptr, clock);

    HintHarness() {
        // The fixed size gives the clicks at fixed points a known place. Showing the page is
        // needed too: isVisible and windowHandle depend on it.
        page->resize(1280, 800);
        page->show();
        settle();
    }
    // Builds a fresh state on each call, so whatever is not passed is cleared: push(std::nullopt)
    // ends the notice and the three picking tools at once.
    void push(std::optional<QString> notice, bool waypoint = false, bool takeoff = false,
              bool landing = false) {
        MissionPlanningState state;
        state.plan = MissionPlan::empty().placeTakeoff({24.0, 121.0});
        state.notice = std::move(notice);
        state.isPickingWaypoint = waypoint;
        state.isPickingTakeoff = takeoff;
        state.isPickingLanding = landing;
        planning->push(state);
        settle();
    }
    PlanningHint* hint() const { return page->planningHint(); }
    std::vector<MissionMapTapped> mapTaps() const { return eventsOf<MissionMapTapped>(*planning); }
    std::vector<MissionDeleteRequested> deletes() const {
        return eventsOf<MissionDeleteRequested>(*planning);
    }
    // The banner's rectangle in the page's coordinates.
    QRect bannerOnPage() const {
        // mapTo needs the page to be an ancestor of the banner. It just shifts the origin, so the
        // size carries over unchanged.
        MissionHintBanner* banner = hint()->banner();
        return QRect(banner->mapTo(page.get(), QPoint(0, 0)), banner->size());
    }
};

// Tests the text function alone, without a page. The first rows set everything and then drop one
// source at a time from the front, so the next in rank has to appear.
TEST(PlanningHintText, NoticeFirstThenWaypointTakeoffAndLanding) {
    struct Case {
        std::optional<QString> notice;
        bool waypoint, takeoff, landing;
        std::optional<QString> text;
    };
    const Case cases[] = {
        {QStringLiteral("航點已上傳"), true, true, true, QStringLiteral("航點已上傳")},
        {std::nullopt, true, true, true, kWaypointHint},
        {std::nullopt, false, true, true, kTakeoffHint},
        {std::nullopt, false, false, true, kLandingHint},
        {std::nullopt, false, false, false, std::nullopt},
        {QStringLiteral("請先選擇飛機"), false, false, false, QStringLiteral("請先選擇飛機")},
        // An empty notice would be an empty box: the tool's hint shows instead.
        {QString(), false, true, false, kTakeoffHint},
    };
    for (const Case& c : cases) {
        MissionPlanningState state;
        state.notice = c.notice;
        state.isPickingWaypoint = c.waypoint;
        state.isPickingTakeoff = c.takeoff;
        state.isPickingLanding = c.landing;
        // The message names the failing row. googletest prints bools as words, so the third row
        // would read -falsetruetrue.
        EXPECT_EQ(planningHintText(state), c.text)
            << c.notice.value_or("-").toStdString() << c.waypoint << c.takeoff << c.landing;
    }
}

// One harness goes through the whole sequence, so each step starts from the state and the menu the
// step before left behind.
TEST(PlanningHintOnThePage, ShownOnlyWhilePlanningAndFollowsTheState) {
    HintHarness h;
    h.push(std::nullopt, true);
    // Not planning: no hint even with a picking tool.
    EXPECT_FALSE(h.hint()->text());
    // isHidden asks about the column itself, while isVisible would also be false for a hidden
    // parent.
    EXPECT_TRUE(h.page->bannerColumn()->isHidden());

    // No state is pushed after the menu opens, so the hint has to come from the one pushed while
    // it was closed.
    h.page->showMenu(LogoMenu::missionPlanning);
    settle();
    EXPECT_EQ(h.hint()->text(), kWaypointHint);
    EXPECT_FALSE(h.page->bannerColumn()->isHidden());
    EXPECT_TRUE(h.hint()->banner()->isVisible());
    // 12 px below the top of the map, centred, as wide as its one line.
    const QRect banner = h.bannerOnPage();
    const QRect map(h.page->mapView()->mapTo(h.page.get(), QPoint(0, 0)), h.page->mapView()->size());
    EXPECT_EQ(banner.top(), map.top() + 12);
    // QRect::center rounds half pixels down: a width of 1280 starting at 0 gives 1279 / 2 = 639.
    // An odd and an even width can therefore differ by one.
    EXPECT_NEAR(banner.center().x(), map.center().x(), 1);
    EXPECT_EQ(banner.size(), h.hint()->banner()->sizeHint());

    // The waypoint tool stays on here, so the notice has to win over its hint.
    h.push(QStringLiteral("正在上傳航點…"), true);
    EXPECT_EQ(h.hint()->text(), QStringLiteral("正在上傳航點…"));
    h.push(std::nullopt, false, false, true);
    EXPECT_EQ(h.hint()->text(), kLandingHint);
    h.push(std::nullopt);
    EXPECT_FALSE(h.hint()->text());
    EXPECT_TRUE(h.page->bannerColumn()->isHidden());

    // The notice stays in the state when the menu closes below, so closing alone has to take the
    // text away.
    h.push(QStringLiteral("航點已下載"));
    EXPECT_EQ(h.hint()->text(), QStringLiteral("航點已下載"));
    h.page->showMenu(LogoMenu::none);
    settle();
    EXPECT_FALSE(h.hint()->text());
}

TEST(PlanningHintOnThePage, StandsBelowTheOtherBanners) {
    HintHarness h;
    h.page->showMenu(LogoMenu::missionPlanning);
    TelemetryState state = stateWith({{1, flyingVehicle(1)}}, 1);
    // The failure is what brings up the telemetry banner; without it the hint would have nothing
    // to stand below.
    state.failure = Failure::unknownNative("telemetry stream ended");
    h.telemetry->push(state);
    h.push(std::nullopt, false, true);
    ASSERT_EQ(h.hint()->text(), kTakeoffHint);
    FailureBanner* failure = h.page->telemetryBanner();
    ASSERT_TRUE(failure->isVisible());
    // The point at y = height is the first pixel row under the banner. For a banner 40 px high at
    // 0 this gives 40, not the 39 of QRect::bottom, so the hint would start at 52.
    const int failureBottom = failure->mapTo(h.page.get(), QPoint(0, failure->height())).y();
    EXPECT_EQ(h.bannerOnPage().top(), failureBottom + 12);
    // The column is tall enough for the whole banner.
    const QRect column(h.page->bannerColumn()->mapTo(h.page.get(), QPoint(0, 0)),
                       h.page->bannerColumn()->size());
    // Qt clips a child widget to its parent, so a column that is too short would cut the banner
    // off.
    EXPECT_TRUE(column.contains(h.bannerOnPage()));
}

TEST(PlanningHintOnThePage, ATapOnTheBannerReachesTheMap) {
    HintHarness h;
    h.page->showMenu(LogoMenu::missionPlanning);
    h.push(QStringLiteral("航點已上傳"), true);
    // The page has no parent, so its coordinates are also those of the window that is clicked
    // below.
    const QPoint centre = h.bannerOnPage().center();
    ASSERT_TRUE(h.hint()->banner()->isVisible());
    // Through the window, as the operator's click goes: the page finds what lies under it.
    QWindow* window = h.page->windowHandle();
    ASSERT_NE(window, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, {}, centre);
    // The map waits a moment for a second tap before it reports one.
    EXPECT_TRUE(h.mapTaps().empty());
    // Moves the fake clock by the map's own interval, so the test follows a change of that
    // interval and spends no real time on it.
    h.clock.advance(std::chrono::milliseconds(h.page->mapView()->doubleTapInterval()));
    settle();
    ASSERT_EQ(h.mapTaps().size(), 1u);
    // Asks the map which coordinate lies under the clicked point, after shifting it from page to
    // map coordinates, so the test needs no fixed numbers for the projection.
    const GeoCoordinate expected =
        h.page->mapView()->toCoordinate(QPointF(h.page->mapView()->mapFrom(h.page.get(), centre)));
    EXPECT_NEAR(h.mapTaps()[0].position.latitude, expected.latitude, 1e-9);
    EXPECT_NEAR(h.mapTaps()[0].position.longitude, expected.longitude, 1e-9);
}

// Each case gets a fresh harness, so the event counts start at zero and no dialog is carried over.
TEST(PlanningDeleteRow, AsksWithTheDialogAndSendsOnlyAChoice) {
    struct Case {
        const char* button;  // none: a tap on the darkened area
        // The first field is true for the button that includes the vehicle; 7 is the id of the
        // vehicle selected in the loop.
        std::optional<MissionDeleteRequested> sent;
    };
    const Case cases[] = {
        {"mission-delete-local", MissionDeleteRequested{false, 1, 7}},
        {"mission-delete-vehicle", MissionDeleteRequested{true, 1, 7}},
        {"mission-delete-cancel", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        HintHarness h;
        h.telemetry->push(stateWith({{7, flyingVehicle(7)}}, 7));
        h.page->showMenu(LogoMenu::missionPlanning);
        settle();
        LogoMenuRow* row = h.page->menuFrame()->row(QStringLiteral("刪除航點"));
        ASSERT_NE(row, nullptr);
        // This harness sets no way to ask, so an enabled row shows that the page brought its own.
        ASSERT_TRUE(row->isRowEnabled());
        QTest::mouseClick(row, Qt::LeftButton);
        settle();
        auto* dialog = h.page->findChild<MissionDeleteDialog*>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(h.page->menu(), LogoMenu::none);
        if (c.button) {
            // Buttons are looked up by object name, so their wording can change without touching
            // this test.
            QTest::mouseClick(dialog->findChild<QAbstractButton*>(QString::fromUtf8(c.button)),
                              Qt::LeftButton);
        } else {
            // The click goes through the window, so whatever lies on top at that point receives
            // it. The point near the left edge has to miss the dialog's box.
            QTest::mouseClick(h.page->windowHandle(), Qt::LeftButton, {}, QPoint(5, 400));
            h.clock.advance(std::chrono::milliseconds(600));  // the map would report a tap by now
        }
        settle();
        // The dialog has to be destroyed, not just hidden, since findChild also finds hidden
        // children.
        EXPECT_EQ(h.page->findChild<MissionDeleteDialog*>(), nullptr);
        if (c.sent) {
            ASSERT_EQ(h.deletes().size(), 1u);
            EXPECT_EQ(h.deletes()[0], *c.sent);
        } else {
            EXPECT_TRUE(h.deletes().empty());
        }
        EXPECT_TRUE(h.mapTaps().empty());  // the darkened area took the tap
    }
}

// With KESTRIX_SCREENSHOT_DIR set, the hint and the delete question are saved there.
TEST(PlanningHintOnThePage, ScreenshotsOnTheDarkTheme) {
    if (!test::screenshotDir()) GTEST_SKIP() << "KESTRIX_SCREENSHOT_DIR not set";
    // Set before the page is built and, being declared first, undone after the page is gone.
    const test::DarkTheme theme;
    HintHarness h;
    h.page->showMenu(LogoMenu::missionPlanning);
    h.push(std::nullopt, true);
    test::saveScreenshot(h.page->grab().toImage(), "planning_hint.png");
    QTest::mouseClick(h.page->menuFrame()->row(QStringLiteral("刪除航點")), Qt::LeftButton);
    settle();
    auto* dialog = h.page->findChild<MissionDeleteDialog*>();
    ASSERT_NE(dialog, nullptr);
    // Puts the pointer on the button so the picture can show it hovered; the wait that follows is
    // real time in which Qt handles the move.
    QTest::mouseMove(h.page->windowHandle(),
                     dialog->localAndVehicleButton()->mapTo(h.page.get(), QPoint(40, 20)));
    QTest::qWait(300);
    test::saveScreenshot(h.page->grab().toImage(), "mission_delete_dialog.png");
    // Answers the question, so it is not left open when the page is destroyed.
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    settle();
}

}  // namespace
}  // namespace kestrix
