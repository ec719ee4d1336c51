/*
 * Drives a MapPage through fake holders: a test pushes telemetry, link or planning states, or
 * clicks widgets, then reads back visibility, geometry and texts as well as the requests that
 * reached the holders. Pushed states show on the page at once, whereas requests caused by a click
 * are checked after the event loop has run. Snack bars run on the fake clock, so their display
 * times are stepped exactly and no test waits in real time.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QTest>
#include <vector>

#include "core/app_logo.h"
#include "fake_holders.h"
#include "flight_view/drone_card.h"
#include "flight_view/drone_fleet_panel.h"
#include "flight_view/failure_banner.h"
#include "flight_view/logo_menu.h"
#include "flight_view/main_hud_strip.h"
#include "flight_view/map_page.h"
#include "flight_view/snack_bar_host.h"
#include "telemetry/arming_status_badge.h"
#include "telemetry/arming_status_dialog.h"
#include "telemetry/failsafe_banner.h"
#include "telemetry/hud_badge.h"
#include "telemetry/message_bell_button.h"
#include "telemetry/message_list_view.h"
#include "telemetry/message_panel.h"
#include "telemetry/messages_bloc.h"
#include "telemetry_fixture.h"

namespace kestrix {
namespace {

using testing_support::eventsOf;
using testing_support::flyingVehicle;
using testing_support::PageOverFakes;
using testing_support::stateWith;

// Keeps the order of rows(), so a comparison also fails when two menu entries swap places.
QStringList rowLabels(const LogoMenuFrame* frame) {
    QStringList labels;
    for (const LogoMenuRow* row : frame->rows()) labels << row->label();
    return labels;
}

TEST(MapPageTest, OneVehicleHasNoFleetPanelAndFullWidthBanners) {
    PageOverFakes h;
    h.telemetry->push(stateWith({{1, flyingVehicle(1)}}, 1));
    LinkState lost;
    lost.phase = LinkPhase::failed;
    lost.failure = Failure::timeout("no answer");
    h.link->push(lost);
    EXPECT_TRUE(h.page.fleetPanel()->isHidden());
    EXPECT_TRUE(h.page.strip()->vehicleNumber()->isHidden());
    ASSERT_FALSE(h.page.bannerColumn()->isHidden());
    // A timeout is shown with a fixed wording; its own text, "no answer", does not reach the
    // banner.
    EXPECT_EQ(h.page.linkBanner()->message(), "連線逾時，請確認設備已開機且位址正確");
    // With the fleet panel hidden, nothing takes room beside the banners, so the column fills its
    // parent.
    EXPECT_EQ(h.page.bannerColumn()->width(), h.page.bannerColumn()->parentWidget()->width());
}

TEST(MapPageTest, FailsafeBannerArmingBadgeAndReadinessRows) {
    PageOverFakes h;
    DroneStatus one = flyingVehicle(1);
    DroneStatus two = flyingVehicle(2);
    two.armed = false;
    // Vehicle 2 is not the selected one, yet its failsafe must still raise the banner.
    two.failsafeFlags = 8;  // gps
    h.telemetry->push(stateWith({{1, one}, {2, two}}, 1));
    ASSERT_FALSE(h.page.failsafeBanner()->isHidden());
    ASSERT_EQ(h.page.failsafeBanner()->rows().size(), 1);
    EXPECT_EQ(h.page.failsafeBanner()->rows()[0]->systemId(), 2);
    EXPECT_FALSE(h.page.bannerColumn()->isHidden());
    // The badge follows the selected vehicle 1, which is armed, and not the disarmed vehicle 2.
    EXPECT_EQ(h.page.armingBadge()->content().text, "已解鎖");
    EXPECT_FALSE(h.page.messageBell());  // no message holder given
    // Without health data the verdict knows only the armed flag.
    EXPECT_EQ(h.page.fleetPanel()->cards()[0]->model().rows[0],
              (CardRow{"狀態", "已解鎖", QColor(0xFF, 0x38, 0x60)}));
    EXPECT_EQ(h.page.fleetPanel()->cards()[1]->model().rows[0].text, "未解鎖");

    two.failsafeFlags = 4;  // RC loss alone is the strip's to show
    h.telemetry->push(stateWith({{1, one}, {2, two}}, 1));
    EXPECT_TRUE(h.page.failsafeBanner()->isHidden());
    // The column hides together with its last banner, so no empty strip stays over the map.
    EXPECT_TRUE(h.page.bannerColumn()->isHidden());
}

TEST(MapPageTest, SeveralVehiclesShowTheFleetPanelAndNarrowTheBanners) {
    PageOverFakes h;
    // Two vehicles are enough for the fleet panel even though none of them is selected.
    TelemetryState state = stateWith({{1, flyingVehicle(1)}, {2, flyingVehicle(2)}}, std::nullopt);
    state.failure = Failure::unknownNative("telemetry stream ended");
    h.telemetry->push(state);
    EXPECT_FALSE(h.page.fleetPanel()->isHidden());
    EXPECT_TRUE(h.page.strip()->vehicleNumber()->isHidden());  // none selected
    // Unlike a timeout, this kind of failure is shown with its own text.
    EXPECT_EQ(h.page.telemetryBanner()->message(), "telemetry stream ended");
    const int area = h.page.bannerColumn()->parentWidget()->width();
    EXPECT_EQ(h.page.bannerColumn()->width(), area - 216);
    // The panel stands at the top right, 8 px from both edges.
    EXPECT_EQ(h.page.fleetPanel()->geometry().topRight(), QPoint(area - 8 - 1, 8));

    // A tap on a card selects that vehicle.
    QTest::mouseClick(h.page.fleetPanel()->cards()[1], Qt::LeftButton);
    // Runs the events that are still queued, so that the request has reached the fake holder
    // before it is checked.
    QApplication::processEvents();
    EXPECT_EQ(h.telemetry->selected, (std::vector<int>{2}));
}

TEST(MapPageTest, LogoMenusSwitchAndLeavingPlanningCancelsPicking) {
    PageOverFakes h;
    EXPECT_EQ(h.page.menu(), LogoMenu::none);
    // The frame exists only while a menu is open, so its absence is part of the closed state.
    EXPECT_FALSE(h.page.menuFrame());
    QTest::mouseClick(h.page.logo(), Qt::LeftButton);
    ASSERT_EQ(h.page.menu(), LogoMenu::main);
    ASSERT_TRUE(h.page.menuFrame());
    EXPECT_EQ(rowLabels(h.page.menuFrame()), (QStringList{"設定", "任務規劃", "任務執行"}));
    EXPECT_EQ(h.page.menuFrame()->pos(), QPoint(12, 8));
    // Without a selected vehicle there is nothing to execute.
    EXPECT_FALSE(h.page.menuFrame()->row("任務執行")->isRowEnabled());

    QTest::mouseClick(h.page.menuFrame()->row("任務規劃"), Qt::LeftButton);
    ASSERT_EQ(h.page.menu(), LogoMenu::missionPlanning);
    EXPECT_EQ(rowLabels(h.page.menuFrame()),
              (QStringList{"回到主選單", "下載航點", "上傳航點", "刪除航點", "匯入", "匯出", "起飛點",
                           "一般航點", "返家點", "降落點"}));
    // Planning has no outside-tap layer.
    EXPECT_TRUE(h.page.menuBarrier()->isHidden());

    QTest::mouseClick(h.page.menuFrame()->row("回到主選單"), Qt::LeftButton);
    EXPECT_EQ(h.page.menu(), LogoMenu::main);
    QApplication::processEvents();
    // Going back to the main menu counts as leaving planning, which is what sends the
    // cancellation.
    EXPECT_EQ(eventsOf<MissionPickingCancelled>(*h.planning).size(), 1u);

    // A tap outside the main menu closes it.
    EXPECT_FALSE(h.page.menuBarrier()->isHidden());
    QTest::mouseClick(h.page.menuBarrier(), Qt::LeftButton, {}, QPoint(600, 400));
    EXPECT_EQ(h.page.menu(), LogoMenu::none);
    EXPECT_FALSE(h.page.menuFrame());

    // The logo closes whatever menu is open; leaving planning cancels picking again.
    h.page.showMenu(LogoMenu::missionPlanning);
    QTest::mouseClick(h.page.logo(), Qt::LeftButton);
    EXPECT_EQ(h.page.menu(), LogoMenu::none);
    QApplication::processEvents();
    // The count runs on from above: one from the way back to the main menu, one from the logo.
    // Closing the main menu through the barrier added none.
    EXPECT_EQ(eventsOf<MissionPickingCancelled>(*h.planning).size(), 2u);
}

TEST(MapPageTest, PlanningHidesTheFleetPanelAndWidensTheBanners) {
    PageOverFakes h;
    TelemetryState state = stateWith({{1, flyingVehicle(1)}, {2, flyingVehicle(2)}}, 1);
    // Any failure will do; it gives the banner column something to show.
    state.failure = Failure::unknownNative("x");
    h.telemetry->push(state);
    h.page.showMenu(LogoMenu::missionPlanning);
    EXPECT_TRUE(h.page.fleetPanel()->isHidden());
    // Two vehicles would normally cost the banners 216 px, but planning hides the panel and frees
    // that room.
    EXPECT_EQ(h.page.bannerColumn()->width(), h.page.bannerColumn()->parentWidget()->width());
    h.page.showMenu(LogoMenu::main);
    // No new state is pushed: leaving planning must bring the panel back from the telemetry
    // already held.
    EXPECT_FALSE(h.page.fleetPanel()->isHidden());
}

TEST(MapPageTest, MissionExecutionNeedsASelectedVehicleWithARoute) {
    PageOverFakes h;
    h.telemetry->push(stateWith({{1, flyingVehicle(1)}}, 1));
    h.page.showMenu(LogoMenu::main);
    // The selected vehicle alone is not enough, because no route is planned yet.
    EXPECT_FALSE(h.page.menuFrame()->row("任務執行")->isRowEnabled());

    MissionPlanningState planned;
    planned.plan.takeoff = MissionPoint{.position = GeoCoordinate{24.0, 121.0}};
    planned.plan.waypoints = {MissionPoint{.position = GeoCoordinate{24.01, 121.0}}};
    h.planning->push(planned);
    // The menu was already open when the plan arrived, so the row has to be updated in place and
    // not only on the next opening.
    ASSERT_TRUE(h.page.menuFrame()->row("任務執行")->isRowEnabled());
    QTest::mouseClick(h.page.menuFrame()->row("任務執行"), Qt::LeftButton);
    EXPECT_EQ(h.page.menu(), LogoMenu::missionExecution);
    EXPECT_EQ(rowLabels(h.page.menuFrame()),
              (QStringList{"回到主選單", "開始任務", "變更高度", "變更速度", "降落", "終止任務"}));
}

TEST(MapPageTest, SettingsRouteReconnectsOnlyAfterSaving) {
    PageOverFakes h;
    h.page.showMenu(LogoMenu::main);
    // Being static, it can be read by the coroutine without a capture, and it can change between
    // the two runs without installing a new route.
    static bool routeResult = false;
    h.page.setSettingsRoute([]() -> QCoro::Task<bool> { co_return routeResult; });

    routeResult = false;
    QTest::mouseClick(h.page.menuFrame()->row("設定"), Qt::LeftButton);
    // The menu closes on the tap itself, whatever the settings route returns later.
    EXPECT_EQ(h.page.menu(), LogoMenu::none);
    QApplication::processEvents();
    // A false result means nothing was saved, so the link is left alone.
    EXPECT_EQ(h.link->reconnects, 0);

    routeResult = true;
    h.page.showMenu(LogoMenu::main);
    QTest::mouseClick(h.page.menuFrame()->row("設定"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(h.link->reconnects, 1);
}

TEST(MapPageTest, ModeFailuresAndAcceptedCommandsAreAnnouncedOnce) {
    PageOverFakes h;
    TelemetryState state = stateWith({{1, flyingVehicle(1)}}, 1);
    Failure refused = Failure::link("mode change refused");
    // The serial stays 1 in the second push below, where the failure must be recognised as already
    // announced.
    refused.serial = 1;
    state.modeChangeFailure = refused;
    h.telemetry->push(state);
    EXPECT_EQ(h.page.snackBar()->currentText(), "飛行模式切換失敗：mode change refused");
    // The bar's lower edge sits 112 px above the bottom of the page.
    EXPECT_EQ(h.page.snackBar()->y() + h.page.snackBar()->height(), h.page.height() - 112);
    EXPECT_EQ(h.page.snackBar()->width(), 480);

    // The same failure again in a later state is not announced again.
    state.vehicles = state.vehicles.with(1, flyingVehicle(1));
    state.commandFeedback =
        CommandAckFeedback{1, MissionRunCommand::takeoff, MissionRunAckResult::accepted, 2};
    h.telemetry->push(state);
    // One waiting text is the accepted takeoff. Announcing the failure again would make it two.
    EXPECT_EQ(h.page.snackBar()->waiting(), 1u);
    // Each text stays for 4 s: the first advance brings up the queued one, the second empties the
    // bar.
    h.clock.advance(std::chrono::seconds(4));
    EXPECT_EQ(h.page.snackBar()->currentText(), "#1 號機已接受：起飛");
    h.clock.advance(std::chrono::seconds(4));
    EXPECT_EQ(h.page.snackBar()->currentText(), "");
}

// A message holder with a single fixed message. Both handlers do nothing, so neither a
// subscription nor a clearing changes the list under the test.
class OneMessage final : public Bloc<MessagesState, MessagesEvent> {
  public:
    OneMessage() : Bloc(MessagesState{{VehicleMessage{1, QDateTime::currentDateTime(), MessageLevel::info, "Takeoff", 1}}}) {
        on<MessagesSubscriptionRequested>([](const MessagesSubscriptionRequested&, Emitter<MessagesState>) {});
        on<MessagesCleared>([](const MessagesCleared&, Emitter<MessagesState>) {});
    }
};

TEST(MapPageTest, TheCopyConfirmationTakesThePlaceOfTheSnackBarOnScreen) {
    PageOverFakes h;
    // The page of PageOverFakes has no message holder and hence no bell, so a second page is built
    // over the same fakes and the same clock.
    MapPage page{h.telemetry, h.link, h.planning, nullptr, std::make_shared<OneMessage>(), h.clock};
    page.resize(1280, 800);
    page.show();
    page.snackBar()->showMessage("first");
    page.snackBar()->showMessage("second");
    QTest::mouseClick(page.messageBell(), Qt::LeftButton);
    MessageListView* list = page.messageBell()->panel()->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(0).center());
    EXPECT_EQ(page.snackBar()->currentText(), "已複製訊息內容");
    // The confirmation replaces "first" at once instead of queueing behind "second", which keeps
    // its place as the one waiting text.
    EXPECT_EQ(page.snackBar()->waiting(), 1u);
    h.clock.advance(std::chrono::milliseconds(1999));
    // The confirmation lasts 2000 ms, shorter than the 4 s of an announcement, so it still stands
    // at 1999 ms.
    EXPECT_EQ(page.snackBar()->currentText(), "已複製訊息內容");
    h.clock.advance(std::chrono::milliseconds(1));
    // The queue goes on with "second"; the displaced "first" does not come back.
    EXPECT_EQ(page.snackBar()->currentText(), "second");
}

TEST(MapPageTest, SnackBarsShowMarkupAsPlainText) {
    PageOverFakes h;
    h.page.snackBar()->showMessage("<b>vehicle</b> &amp;");
    const auto* label = h.page.snackBar()->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    // QLabel guesses the format by default and would render the tags as rich text; a vehicle's or
    // link's text must appear literally.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(h.page.snackBar()->currentText(), "<b>vehicle</b> &amp;");
}

}  // namespace
}  // namespace kestrix
