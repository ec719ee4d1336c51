/*
 * Drives the message bell, its panel and list, and the arming badge with its dialog through
 * simulated mouse and key events, then reads back what they show. State goes in through fake
 * holders: a test pushes messages, telemetry or health, and the widgets are expected to follow.
 * Time comes from a FakeClock, so delays are stepped through by hand. Where a click or a close
 * leaves work in the event queue, runPostedEvents() has to run before the outcome is checked or
 * the window is destroyed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <memory>

#include "../core/event_loop.h"
#include "alert_fakes.h"
#include "core/fake_clock.h"
#include "telemetry/arming_status_badge.h"
#include "telemetry/arming_status_dialog.h"
#include "telemetry/alert_text.h"
#include "telemetry/ask_ai_button.h"
#include "telemetry/message_bell_button.h"
#include "telemetry/px4_arming_checks.h"

using namespace kestrix;
using namespace std::chrono_literals;
using test::message;

namespace {

// QRgb is laid out as 0xAARRGGBB. The FF alpha counts, because the tests compare with rgba(), so a
// half-transparent edge pixel would not match.
constexpr QRgb kPinkRed = 0xFFFF3860;
constexpr QRgb kAmber = 0xFFFFB300;
constexpr QRgb kGreen = 0xFF4CAF50;
constexpr QRgb kCyan = 0xFF00D4FF;
constexpr QRgb kMuted = 0xFF8BAFC9;

// A window with the bell in its top-right corner, as the app bar has it.
struct BellWindow {
    explicit BellWindow(std::shared_ptr<test::FakeMessagesHolder> messages, FakeClock& clock) {
        window.resize(900, 700);
        auto* column = new QVBoxLayout(&window);
        auto* bar = new QHBoxLayout;
        bar->addStretch(1);
        // The snack callback captures this and appends to snacks, so tests can read both text and
        // duration. The third argument, the diagnosis callback, is empty, which leaves the AI
        // button disabled in every test that uses this window.
        bell = new MessageBellButton(
            messages,
            [this](const QString& text, Clock::Duration duration) { snacks.emplace_back(text, duration); },
            {}, clock);
        bar->addWidget(bell);
        // The bell was created without a parent; adding the row to the window's layout is what
        // makes the window its parent and owner.
        column->addLayout(bar);
        // Gives the tests a place to press that belongs neither to the bell nor to the panel.
        other = new QPushButton(QStringLiteral("elsewhere"));
        column->addWidget(other);
        column->addStretch(1);
        window.show();
    }
    QWidget window;
    // Not owned here: the window deletes the bell and the other button as its children.
    MessageBellButton* bell;
    QPushButton* other;
    std::vector<std::pair<QString, Clock::Duration>> snacks;
};

TEST(MessageBell, RedWithMessagesOutlinedWhiteAfterClearingWithThePanelFollowing) {
    FakeClock clock;
    auto messages = std::make_shared<test::FakeMessagesHolder>();
    BellWindow ui(messages, clock);
    EXPECT_FALSE(ui.bell->hasMessages());
    EXPECT_EQ(ui.bell->toolTip(), QStringLiteral("訊息"));

    messages->push(
        {message(0, MessageLevel::error, QStringLiteral("PreArm: Need 3D Fix"), test::at(7, 8, 9))});
    EXPECT_TRUE(ui.bell->hasMessages());
    // The filled bell is sampled near the middle of the 24 by 24 icon. After clearing, the
    // outlined one is sampled near its left side instead, since the middle of an outline need not
    // be painted.
    EXPECT_EQ(ui.bell->icon().pixmap(24, 24).toImage().pixelColor(12, 14).rgba(), kPinkRed);

    QTest::mouseClick(ui.bell, Qt::LeftButton);
    // ASSERT rather than EXPECT, because the panel is dereferenced from here on.
    ASSERT_TRUE(ui.bell->isPanelOpen());
    MessagePanel* panel = ui.bell->panel();
    EXPECT_EQ(panel->title(), QStringLiteral("訊息（1）"));
    EXPECT_TRUE(panel->clearButton()->isEnabled());
    ASSERT_EQ(panel->list()->count(), 1);
    EXPECT_EQ(panel->width(), 420);
    // Below the bell, right edges aligned.
    const QPoint bellCorner = ui.bell->mapTo(&ui.window, QPoint(ui.bell->width(), ui.bell->height()));
    // QRect::topRight() is the last pixel inside the rectangle, left + width - 1, while bellCorner
    // lies one past the bell. If the bell ends at x = 880, the panel's right() must be 879, hence
    // the one pixel taken off.
    EXPECT_EQ(panel->geometry().topRight(), bellCorner - QPoint(1, 0));

    QTest::mouseClick(panel->clearButton(), Qt::LeftButton);
    runPostedEvents();
    EXPECT_FALSE(ui.bell->hasMessages());
    EXPECT_EQ(ui.bell->icon().pixmap(24, 24).toImage().pixelColor(5, 12).rgba(), QColor(Qt::white).rgba());
    EXPECT_EQ(panel->title(), QStringLiteral("訊息"));
    EXPECT_FALSE(panel->clearButton()->isEnabled());
    EXPECT_EQ(panel->list()->count(), 0);
    // isHidden() reports the widget's own hidden flag, so list and note are told apart regardless
    // of whether their parents are on screen.
    EXPECT_TRUE(panel->list()->isHidden());
    EXPECT_FALSE(panel->emptyNote()->isHidden());
    EXPECT_EQ(panel->emptyNote()->text(), QStringLiteral("目前沒有訊息"));
}

TEST(MessageBell, ThePanelClosesOnTheBellOnEscapeAndOnAPressOutsideButNotInside) {
    FakeClock clock;
    auto messages = std::make_shared<test::FakeMessagesHolder>();
    // Pushed before the window exists, so the bell has to take up what the holder already contains
    // and not just later changes.
    messages->push({message(0, MessageLevel::info, QStringLiteral("Takeoff detected"), test::at(7, 8, 9))});
    BellWindow ui(messages, clock);

    QTest::mouseClick(ui.bell, Qt::LeftButton);
    ASSERT_TRUE(ui.bell->isPanelOpen());
    // This press is on the bell but also outside the panel. If the outside press closed the panel
    // and the click then toggled it, it would open again; one click must end with it closed.
    QTest::mouseClick(ui.bell, Qt::LeftButton);
    EXPECT_FALSE(ui.bell->isPanelOpen());

    QTest::mouseClick(ui.bell, Qt::LeftButton);
    MessageListView* list = ui.bell->panel()->list();
    // Rows are areas of one view and not widgets, so the click goes to the viewport at a point
    // taken from rowRect().
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(0).center());
    EXPECT_TRUE(ui.bell->isPanelOpen());
    QTest::keyClick(ui.bell->panel(), Qt::Key_Escape);
    EXPECT_FALSE(ui.bell->isPanelOpen());

    QTest::mouseClick(ui.bell, Qt::LeftButton);
    QTest::mouseClick(ui.other, Qt::LeftButton);
    EXPECT_FALSE(ui.bell->isPanelOpen());
    // Lets anything the closing queued run while the window still exists.
    runPostedEvents();
}

TEST(MessageList, TapCopiesTheTextAndSaysSoErrorsAloneCarryTheDisabledAiButton) {
    FakeClock clock;
    auto messages = std::make_shared<test::FakeMessagesHolder>();
    messages->push({
        message(1, MessageLevel::warning, QStringLiteral("Low battery"), test::at(7, 8, 10), 2),
        message(0, MessageLevel::error, QStringLiteral("PreArm: Need 3D Fix"), test::at(7, 8, 9)),
    });
    BellWindow ui(messages, clock);
    QTest::mouseClick(ui.bell, Qt::LeftButton);
    MessageListView* list = ui.bell->panel()->list();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->messageAt(0).id, 1);  // newest first

    // Only errors offer a diagnosis, so a warning row has no button rectangle at all.
    EXPECT_FALSE(list->askAiRect(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(0).center());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Low battery"));
    // Checked with ASSERT because the next lines index into the vector.
    ASSERT_EQ(ui.snacks.size(), 1u);
    EXPECT_EQ(ui.snacks[0].first, QStringLiteral("已複製訊息內容"));
    EXPECT_EQ(ui.snacks[0].second, 2000ms);

    // The error's AI button does nothing yet: no copy, no diagnosis.
    const auto ai = list->askAiRect(1);
    ASSERT_TRUE(ai);
    EXPECT_TRUE(list->rowRect(1).contains(*ai));
    // The button lies inside the row, so a press on it must not count as a tap on the row. The
    // snack count staying at 1 shows that nothing was copied.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, ai->center());
    EXPECT_EQ(ui.snacks.size(), 1u);
    EXPECT_TRUE(ui.bell->isPanelOpen());
    // A point near the row's top left corner keeps clear of the AI button, so this is a plain tap
    // and copies the error's text.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(1).topLeft() + QPoint(20, 12));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("PreArm: Need 3D Fix"));
}

TEST(MessageList, ALongUnbrokenTokenWrapsInsteadOfRunningPastTheEdge) {
    FakeClock clock;
    auto messages = std::make_shared<test::FakeMessagesHolder>();
    messages->push({
        message(1, MessageLevel::info, QString(300, u'x'), test::at(7, 8, 10)),
        message(0, MessageLevel::info, QStringLiteral("x"), test::at(7, 8, 9)),
    });
    BellWindow ui(messages, clock);
    QTest::mouseClick(ui.bell, Qt::LeftButton);
    MessageListView* list = ui.bell->panel()->list();
    ASSERT_EQ(list->count(), 2);
    // Measured with the list's own font at size 14, so the limit below follows whatever font the
    // platform supplies. Subtracting the one-line row cancels the padding both rows share: a
    // difference of three line heights means the long text takes at least four lines.
    const int lineHeight = QFontMetrics(sizedFont(list->font(), 14, false)).lineSpacing();
    // 300 letters need several lines of a panel a few hundred pixels wide.
    EXPECT_GE(list->rowRect(0).height() - list->rowRect(1).height(), 3 * lineHeight);
}

TEST(MessageList, AnAvailableDiagnosisClosesThePanelAndGetsTheMessage) {
    FakeClock clock;
    auto messages = std::make_shared<test::FakeMessagesHolder>();
    messages->push(
        {message(0, MessageLevel::error, QStringLiteral("PreArm: Need 3D Fix"), test::at(7, 8, 9))});
    // Built by hand instead of with BellWindow, which passes no diagnosis callback.
    QWidget window;
    std::vector<int> asked;
    auto* bell = new MessageBellButton(
        messages, {}, [&asked](const VehicleMessage& m) { asked.push_back(m.id); }, clock, &window);
    window.show();
    QTest::mouseClick(bell, Qt::LeftButton);
    MessageListView* list = bell->panel()->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->askAiRect(0)->center());
    // One entry with id 0 shows both that the callback ran exactly once and that it received the
    // message of the clicked row.
    EXPECT_EQ(asked, std::vector<int>{0});
    EXPECT_FALSE(bell->isPanelOpen());
    runPostedEvents();
}

TEST(MessageList, HoveringARowShowsTheCopyHintAfter600ms) {
    FakeClock clock;
    // The list works alone here, with both callbacks empty, as only the hover hint is of interest.
    MessageListView list({}, {}, clock);
    list.resize(418, 300);
    list.setMessages({message(0, MessageLevel::info, QStringLiteral("Takeoff detected"), test::at(7, 8, 9))});
    list.show();
    QTest::mouseMove(list.viewport(), list.rowRect(0).center());
    // The mouse move starts the wait on the fake clock. At 599 ms the hint must still be absent,
    // and the single millisecond after that completes the 600.
    clock.advance(599ms);
    EXPECT_FALSE(QToolTip::isVisible());
    clock.advance(1ms);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("點擊複製"));
    // The tooltip is shared by the whole application, so the test dismisses it instead of leaving
    // it to the next one.
    QToolTip::hideText();
}

TEST(MessagePanel, IsAsHighAsItsMessagesUpTo480) {
    FakeClock clock;
    auto messages = std::make_shared<test::FakeMessagesHolder>();
    messages->push({message(0, MessageLevel::info, QStringLiteral("first"), test::at(7, 8, 9))});
    MessagePanel panel(messages, {}, {}, {}, clock);
    // Loose bounds for a single row, since its exact height depends on the font.
    EXPECT_GT(panel.list()->height(), 40);
    EXPECT_LT(panel.list()->height(), 100);
    std::vector<VehicleMessage> many;
    // Counts down so that the newest id comes first, the order in which the list shows messages.
    // The push replaces the earlier state: the title says 500, not 501.
    for (int i = 499; i >= 0; --i) {
        many.push_back(
            message(i, MessageLevel::error, QStringLiteral("PreArm: %1").arg(i), test::at(7, 8, 9)));
    }
    messages->push(many);
    // The 480 limit applies to the list itself; beyond it the remaining rows have to be scrolled
    // to.
    EXPECT_EQ(panel.list()->height(), 480);
    EXPECT_EQ(panel.title(), QStringLiteral("訊息（500）"));
}

VehicleHealthState healthWith(VehicleHealth health) {
    VehicleHealthState state;
    // with() returns the changed map, so the result must be assigned back. The health is filed
    // under its own systemId, which has to match the vehicle under test.
    state.vehicles = state.vehicles.with(health.systemId, std::move(health));
    return state;
}

// Sets the table and the selection together, because the badge reports on the selected vehicle.
TelemetryState selecting(const DroneStatus& status) {
    TelemetryState state;
    state.vehicles = SharedMap<int, DroneStatus>({{status.systemId, status}});
    state.selectedSystemId = status.systemId;
    return state;
}

// Tests declare this before their widgets, so the widgets are destroyed first and the clock and
// holders outlive them.
struct BadgeFixture {
    FakeClock clock;
    std::shared_ptr<test::FakeTelemetryHolder> telemetry = std::make_shared<test::FakeTelemetryHolder>();
    std::shared_ptr<test::FakeHealthHolder> health = std::make_shared<test::FakeHealthHolder>();
    std::shared_ptr<test::FakeMessagesHolder> messages = std::make_shared<test::FakeMessagesHolder>();
};

TEST(ArmingStatusBadge, ShowsTheSelectedVehiclesReadiness) {
    BadgeFixture f;
    ArmingStatusBadge badge(f.telemetry, f.health, f.messages, f.clock);
    EXPECT_EQ(badge.content().label, QStringLiteral("狀態"));
    EXPECT_EQ(badge.content().text, QStringLiteral("—"));
    EXPECT_EQ(badge.content().color.rgba(), kMuted);
    EXPECT_FALSE(badge.isTappable());
    EXPECT_EQ(badge.width(), 88);

    DroneStatus vehicle = test::px4Vehicle();
    f.telemetry->push(selecting(vehicle));
    EXPECT_EQ(badge.content().text, QStringLiteral("未解鎖"));  // no health yet
    EXPECT_EQ(badge.content().color.rgba(), kCyan);
    EXPECT_TRUE(badge.isTappable());
    EXPECT_EQ(badge.toolTip(), QStringLiteral("查看解鎖檢查"));

    VehicleHealth health;
    health.systemId = 1;
    health.prearmPassed = true;
    // All three words are 0, so the third lacks the bit that the next two reports set. The badge
    // says not ready although prearmPassed is true: the report outranks the flag.
    health.armingReport = px4_arming_checks::report({0, 0, 0}, std::nullopt);
    f.health->push(healthWith(health));
    EXPECT_EQ(badge.content().text, QStringLiteral("未就緒"));
    EXPECT_EQ(badge.content().color.rgba(), kPinkRed);

    // The second word holds warnings. A warning does not prevent arming, it only turns the colour
    // from green to amber, as the next report without it shows.
    health.armingReport = px4_arming_checks::report({0, 1U << 3, 1U << 2}, std::nullopt);
    f.health->push(healthWith(health));
    EXPECT_EQ(badge.content().text, QStringLiteral("可解鎖"));
    EXPECT_EQ(badge.content().color.rgba(), kAmber);

    health.armingReport = px4_arming_checks::report({0, 0, 1U << 2}, std::nullopt);
    f.health->push(healthWith(health));
    EXPECT_EQ(badge.content().color.rgba(), kGreen);

    // The health last pushed is still the all-green one, so this shows that being armed takes
    // precedence over any readiness.
    vehicle.armed = true;
    f.telemetry->push(selecting(vehicle));
    EXPECT_EQ(badge.content().text, QStringLiteral("已解鎖"));
    EXPECT_EQ(badge.content().color.rgba(), kPinkRed);

    f.telemetry->push(TelemetryState{});
    EXPECT_EQ(badge.content().text, QStringLiteral("—"));
    EXPECT_FALSE(badge.isTappable());
}

TEST(ArmingStatusBadge, ATapOpensTheDialogOfTheVehicle) {
    BadgeFixture f;
    QWidget window;
    auto* badge = new ArmingStatusBadge(f.telemetry, f.health, f.messages, f.clock, &window);
    window.show();
    f.telemetry->push(selecting(test::px4Vehicle(4)));
    QTest::mouseClick(badge, Qt::LeftButton);
    ASSERT_NE(badge->dialog(), nullptr);
    EXPECT_EQ(badge->dialog()->title(), QStringLiteral("解鎖檢查　機 #4"));
    badge->dialog()->close();
    // dialog() is expected to be null only once the posted events have run, so the check must come
    // after this call.
    runPostedEvents();
    EXPECT_EQ(badge->dialog(), nullptr);
}

TEST(ArmingStatusDialog, WithoutHealthItSaysNothingArrivedYet) {
    BadgeFixture f;
    // A health state has arrived but has no entry for this vehicle, which must read as unknown and
    // not as a failure.
    f.health->push(VehicleHealthState{});
    ArmingStatusDialog dialog(test::px4Vehicle(), f.telemetry, f.health, f.messages, f.clock);
    EXPECT_EQ(dialog.view().readiness, ArmingReadiness::unknown);
    // ElementsAre compares the whole sequence, so an extra or reordered line fails too: banner
    // label and text, then two headings, each with its placeholder.
    EXPECT_THAT(dialog.bodyTexts(),
                ::testing::ElementsAre(
                    QStringLiteral("未解鎖"), QStringLiteral("尚未收到飛控的解鎖前檢查結果。"),
                    QStringLiteral("異常的項目"), QStringLiteral("尚未收到飛控的檢查結果。"),
                    QStringLiteral("飛控回報的原因"), QStringLiteral("最近沒有收到解鎖檢查失敗的訊息。")));
}

TEST(ArmingStatusDialog, APrearmFailureWithoutReasonsExplainsHowToGetThem) {
    BadgeFixture f;
    VehicleHealth health;
    health.systemId = 1;
    // There is no arming report here, so the readiness falls back to this flag. It tells that a
    // check failed but not which one, hence the hint asserted below.
    health.prearmPassed = false;
    f.health->push(healthWith(health));
    ArmingStatusDialog dialog(test::px4Vehicle(), f.telemetry, f.health, f.messages, f.clock);
    EXPECT_EQ(dialog.view().readiness, ArmingReadiness::notReady);
    const QStringList texts = dialog.bodyTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("飛控沒有回報異常。")));
    EXPECT_TRUE(texts.contains(
        QStringLiteral("最近沒有收到說明原因的訊息。嘗試解鎖時，飛控通常會送出未通過的檢查項目。")));
}

TEST(ArmingStatusDialog, ListsErrorsBeforeWarningsAndFollowsNewArmingMessages) {
    BadgeFixture f;
    VehicleHealth health;
    health.systemId = 1;
    health.armingReport =
        px4_arming_checks::report({1U << 11, 1U << 3, 0}, std::nullopt);  // battery error, gps warning
    f.health->push(healthWith(health));
    ArmingStatusDialog dialog(test::px4Vehicle(), f.telemetry, f.health, f.messages, f.clock);
    EXPECT_EQ(dialog.view().issues,
              (std::vector<ArmingIssue>{{QStringLiteral("電池"), CheckSeverity::error},
                                        {QStringLiteral("GPS"), CheckSeverity::warning}}));
    EXPECT_TRUE(dialog.bodyTexts().contains(QStringLiteral("錯誤")));
    EXPECT_TRUE(dialog.bodyTexts().contains(QStringLiteral("警告")));
    EXPECT_TRUE(dialog.view().reasons.empty());

    // The dialog lists recent messages, so the time is taken from the same fake clock that the
    // dialog was given.
    const QDateTime now = localTimeOf(f.clock.wallNow());
    f.messages->push({message(3, MessageLevel::error, QStringLiteral("PreArm: Need 3D Fix"), now)});
    ASSERT_EQ(dialog.view().reasons.size(), 1u);
    EXPECT_TRUE(dialog.bodyTexts().contains(QStringLiteral("PreArm: Need 3D Fix")));
    // Two issues and one reason are listed by now, but only the reason, an error message, brings
    // an AI button.
    EXPECT_EQ(dialog.findChildren<AskAiButton*>().size(), 1);
}

TEST(ArmingStatusDialog, AnArmedVehicleShowsOnlyTheBannerAndTheUnsupportedCoreNote) {
    BadgeFixture f;
    // No vehicles, and false for the second field, which makes the dialog add the note that the
    // core cannot report arming checks.
    f.health->push(VehicleHealthState{{}, false});
    DroneStatus vehicle = test::px4Vehicle();
    vehicle.armed = true;
    // The telemetry and message holders may be null: the dialog then keeps the vehicle it was
    // given and has no reasons to list.
    ArmingStatusDialog dialog(vehicle, nullptr, f.health, nullptr, f.clock);
    EXPECT_THAT(
        dialog.bodyTexts(),
        ::testing::ElementsAre(QStringLiteral("已解鎖"), QStringLiteral("載具已解鎖。"),
                               QStringLiteral("目前的原生核心不支援解鎖前檢查回報，只能顯示是否已解鎖。")));
}

TEST(ArmingStatusDialog, TakesTheVehicleFromTheTableWhenItIsThere) {
    BadgeFixture f;
    DroneStatus armedNow = test::px4Vehicle();
    armedNow.armed = true;
    f.telemetry->push(selecting(armedNow));
    // The vehicle passed in is disarmed while the table holds the same id as armed. The table
    // wins, so the dialog does not go on showing the state from the moment it was opened.
    ArmingStatusDialog dialog(test::px4Vehicle(), f.telemetry, nullptr, nullptr, f.clock);
    EXPECT_EQ(dialog.view().readiness, ArmingReadiness::armed);
    EXPECT_FALSE(dialog.view().available);  // no health holder
}

}  // namespace
