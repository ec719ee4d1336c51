/*
 * Checks the scrolling bar, the flight mode selector with its popup menu, and the strip assembled
 * from them. Input arrives as real Qt wheel and mouse events, and results are read back from
 * widget geometry, visibility and content. Tests that measure positions show a window and let the
 * event loop turn first, while tests of plain content work on widgets that are never shown.
 * Several expectations compare label texts, pixel sizes and the order of fields exactly, so a
 * change to wording or layout must be made here as well.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/hud_field.h"
#include "core/status_colors.h"
#include "flight_view/flight_mode_menu.h"
#include "flight_view/hud_bar.h"
#include "flight_view/hud_flight_mode_selector.h"
#include "flight_view/hud_link_status.h"
#include "flight_view/main_hud_strip.h"
#include "telemetry/hud_badge.h"
#include "screenshot_support.h"
#include "telemetry_fixture.h"

namespace kestrix {
namespace {

using namespace status_colors;
using testing_support::flyingVehicle;
using testing_support::stateWith;

// Sends one wheel event to the middle of the target and returns once it has been handled. The
// pixel delta is left empty, so the receiver has to work from the angle; 120 is one notch of an
// ordinary wheel.
void wheel(QWidget* target, QPoint angle) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

// The field is created without a parent; callers pass it straight to addItem().
HudField* field(const char* label) { return new HudField({QString::fromUtf8(label), "1", Qt::white, 104}); }

// The bar is never shown, so the count has to follow each item's own hidden flag: isVisible()
// would be false for all of them. The expected number is one less than the items not hidden, and
// never below zero.
TEST(HudBarTest, DividersStandBetweenShownItemsOnly) {
    HudBar bar;
    bar.addItem(field("A"));
    EXPECT_EQ(bar.shownDividerCount(), 0);
    bar.addItem(field("B"));
    bar.addItem(field("C"));
    EXPECT_EQ(bar.shownDividerCount(), 2);
    bar.items()[0]->hide();
    EXPECT_EQ(bar.shownDividerCount(), 1);  // B is first now
    bar.items()[1]->hide();
    EXPECT_EQ(bar.shownDividerCount(), 0);
    // A and C are shown again with the hidden B between them. They need one divider, not one on
    // either side of B.
    bar.items()[0]->show();
    EXPECT_EQ(bar.shownDividerCount(), 1);
}

TEST(HudBarTest, VerticalWheelScrollsSidewaysWithinTheEnds) {
    QWidget window;
    window.resize(300, 100);
    auto* bar = new HudBar(&window);
    // Eight fields are meant to be wider than the 300 px window; the assertion on the scroll
    // maximum below confirms it, since otherwise the rest would prove nothing.
    for (int i = 0; i < 8; ++i) bar->addItem(field("X"));
    bar->setGeometry(0, 0, 300, HudBar::kHeight);
    window.show();
    QApplication::processEvents();
    QScrollBar* scroll = bar->scrollBar();
    ASSERT_GT(scroll->maximum(), 0);
    // A wheel over any item reaches the scroll area's viewport (an application-sent event
    // does not travel up, so it goes there directly).
    QWidget* target = bar->findChild<QScrollArea*>("hud-scroll")->viewport();

    wheel(target, QPoint(0, -120));  // towards the operator: further along the row
    EXPECT_GT(scroll->value(), 0);
    // Far more notches than the row is long, to show that the value stops at the end instead of
    // running past it.
    for (int i = 0; i < 100; ++i) wheel(target, QPoint(0, -120));
    EXPECT_EQ(scroll->value(), scroll->maximum());
    // A positive angle moves back towards the start on either axis, so from the far end this must
    // lower the value.
    wheel(target, QPoint(120, 0));  // a horizontal wheel counts as it is
    EXPECT_LT(scroll->value(), scroll->maximum());
    for (int i = 0; i < 100; ++i) wheel(target, QPoint(0, 120));
    EXPECT_EQ(scroll->value(), 0);
}

TEST(HudBarTest, AWheelOverAStripThatFitsDoesNothing) {
    QWidget window;
    window.resize(900, 100);
    auto* bar = new HudBar(&window);
    bar->addItem(field("A"));
    bar->setGeometry(0, 0, 900, HudBar::kHeight);
    window.show();
    QApplication::processEvents();
    wheel(bar->findChild<QScrollArea*>("hud-scroll")->viewport(), QPoint(0, -120));
    EXPECT_EQ(bar->scrollBar()->value(), 0);
}

// Puts a selector into a shown window and records what it hands on. The callback captures this
// object's address, so the harness must stay where it was built. The window owns the selector as
// its child and is declared first, so it is destroyed last.
struct SelectorHarness {
    QWidget window;
    HudFlightModeSelector* selector;
    std::vector<QString> chosen;
    // Starts as true so that finding it false proves that the callback ran and saw the menu
    // closed.
    bool menuShownWhenChosen = true;

    explicit SelectorHarness(HudFlightModeSelectorContent content) {
        window.resize(600, 500);
        selector = new HudFlightModeSelector(
            std::move(content),
            [this](const FlightModeChoice& choice) {
                // Asked during the callback, because afterwards the test could no longer tell
                // whether the menu closed before or after the choice was handed on.
                menuShownWhenChosen = selector->isMenuShown();
                chosen.push_back(choice.name);
            },
            &window);
        // The expected menu position follows from this rectangle: left edge at 20, top edge at
        // 400, with enough window above it for the menu to open upwards.
        selector->setGeometry(20, 400, 120, 84);
        window.show();
        QApplication::processEvents();
    }
};

// Gives the first modes of a fixed list with ids counted from 1. The count must not exceed the ten
// names, as there is no check.
std::vector<FlightModeChoice> modes(int count) {
    std::vector<FlightModeChoice> list;
    const char* names[] = {"MANUAL",  "STABILIZED", "ALTCTL", "POSCTL",   "HOLD",
                           "MISSION", "RTL",        "LAND",   "OFFBOARD", "ACRO"};
    for (int i = 0; i < count; ++i) list.push_back({QString::fromLatin1(names[i]), i + 1});
    return list;
}

TEST(HudFlightModeSelectorTest, MenuOpensAboveTheSelectorAndHandsTheChoiceOnAfterClosing) {
    // HOLD is both the current mode and the fifth of the five modes, so its row has index 4 below.
    SelectorHarness h({"HOLD", AutopilotKind::px4, modes(5), true, 120});
    EXPECT_TRUE(h.selector->canOpen());
    EXPECT_EQ(h.selector->toolTip(), "選擇飛行模式");
    QTest::mouseClick(h.selector, Qt::LeftButton);
    ASSERT_TRUE(h.selector->isMenuShown());
    FlightModeMenu* menu = h.selector->menu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->height(), 244);
    EXPECT_GE(menu->width(), 176);
    // QRect::bottom() is the last row inside the rectangle, hence the added 1. The menu ends at
    // 392, which leaves a gap of 8 px above the selector, and with its height of 244 it starts at
    // 148.
    EXPECT_EQ(menu->geometry().bottom() + 1, 400 - 8);
    EXPECT_EQ(menu->x(), 20);

    const auto rows = menu->findChildren<QWidget*>("flight-mode-row");
    ASSERT_EQ(rows.size(), 5);
    // Clicking the mode already in use is ignored: it reports no choice and leaves the menu open.
    QTest::mouseClick(rows[4], Qt::LeftButton, {}, QPoint(20, 10));  // HOLD: the current mode
    EXPECT_TRUE(h.chosen.empty());
    EXPECT_TRUE(h.selector->isMenuShown());
    QTest::mouseClick(rows[1], Qt::LeftButton, {}, QPoint(20, 10));  // STABILIZED
    EXPECT_EQ(h.chosen, (std::vector<QString>{"STABILIZED"}));
    EXPECT_FALSE(h.menuShownWhenChosen);
    EXPECT_FALSE(h.selector->isMenuShown());
}

TEST(HudFlightModeSelectorTest, ATapOutsideClosesTheMenu) {
    SelectorHarness h({"HOLD", AutopilotKind::arduPilot, modes(2), true, 120});
    h.selector->toggle();
    ASSERT_TRUE(h.selector->isMenuShown());
    EXPECT_EQ(h.selector->menu()->height(), 130);
    // The barrier is looked up in the window, not in the selector, because it has to catch taps
    // outside the selector's own area.
    auto* barrier = h.window.findChild<QWidget*>("flight-mode-menu-barrier");
    ASSERT_TRUE(barrier);
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(500, 50));
    EXPECT_FALSE(h.selector->isMenuShown());
    EXPECT_TRUE(h.chosen.empty());
}

TEST(HudFlightModeSelectorTest, CannotOpenWithoutModesOrDuringAModeChange) {
    // The content is enabled but its mode list is empty, and that alone must keep the menu shut.
    SelectorHarness h({"—", AutopilotKind::unknown, {}, true, 120});
    EXPECT_FALSE(h.selector->canOpen());
    EXPECT_EQ(h.selector->toolTip(), "等待飛控回報模式能力");
    QTest::mouseClick(h.selector, Qt::LeftButton);
    EXPECT_FALSE(h.selector->isMenuShown());

    h.selector->setContent({"HOLD", AutopilotKind::px4, modes(3), true, 120});
    h.selector->toggle();
    ASSERT_TRUE(h.selector->isMenuShown());
    // A mode change starts while the menu is open: nothing of it shows at once, and it closes
    // after this turn of the event loop.
    h.selector->setContent({"HOLD", AutopilotKind::px4, modes(3), false, 120});
    // The tool tip for a mode change in progress is the same as for a missing mode list.
    EXPECT_EQ(h.selector->toolTip(), "等待飛控回報模式能力");
    // The two checks ask different things. The selector still holds its menu, which isMenuShown()
    // reports, while the menu widget is already hidden. A test that looks at one of them alone
    // would miss this stage between hiding and closing.
    EXPECT_TRUE(h.selector->isMenuShown());
    EXPECT_FALSE(h.selector->menu()->isVisible());
    QApplication::processEvents();
    EXPECT_FALSE(h.selector->isMenuShown());
}

TEST(HudFlightModeSelectorTest, TheBarrierFollowsTheMenuWhenItClosesAndReopensInOneTurn) {
    SelectorHarness h({"HOLD", AutopilotKind::px4, modes(3), true, 120});
    h.selector->toggle();
    auto* barrier = h.window.findChild<QWidget*>("flight-mode-menu-barrier");
    ASSERT_TRUE(barrier);
    EXPECT_TRUE(barrier->isVisible());
    // A mode change starts and ends before the event loop turns.
    h.selector->setContent({"HOLD", AutopilotKind::px4, modes(3), false, 120});
    // The barrier must vanish in the same step as the menu, or it would swallow clicks with
    // nothing to be seen.
    EXPECT_FALSE(barrier->isVisible());
    // The selector can open again before the postponed close has run. When the event loop then
    // turns, that close must not take effect, and menu and barrier must both be back.
    h.selector->setContent({"POSCTL", AutopilotKind::px4, modes(3), true, 120});
    QApplication::processEvents();
    ASSERT_TRUE(h.selector->isMenuShown());
    ASSERT_TRUE(h.selector->menu()->isVisible());
    EXPECT_TRUE(barrier->isVisible());
    // A tap outside the menu still closes it instead of reaching what lies below.
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(500, 50));
    EXPECT_FALSE(h.selector->isMenuShown());
    EXPECT_FALSE(barrier->isVisible());
    // Destroys what was queued with deleteLater(). Otherwise the next lookup by name could find
    // the barrier of the menu just closed instead of the new one.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Hiding the strip hides both; showing it again brings both back.
    h.selector->toggle();
    barrier = h.window.findChild<QWidget*>("flight-mode-menu-barrier");
    ASSERT_TRUE(barrier);
    // Hiding the selector must carry over to the barrier, which would otherwise keep covering the
    // window. The menu is not closed by this, so showing the selector is enough to bring both
    // back.
    h.selector->hide();
    EXPECT_FALSE(barrier->isVisible());
    EXPECT_FALSE(h.selector->menu()->isVisible());
    h.selector->show();
    EXPECT_TRUE(barrier->isVisible());
    EXPECT_TRUE(h.selector->menu()->isVisible());
}

TEST(FlightModeMenuTest, HeightTitleAndCurrentRow) {
    // The height grows by 38 px a row between two limits. Five rows give 130 + 3 x 38 = 244 and
    // eight give 358; nine would need 396 and are held to 360. One row would need 92 and is raised
    // to 130.
    EXPECT_EQ(FlightModeMenu::heightFor(1), 130);
    EXPECT_EQ(FlightModeMenu::heightFor(2), 130);
    EXPECT_EQ(FlightModeMenu::heightFor(5), 244);
    EXPECT_EQ(FlightModeMenu::heightFor(8), 358);
    EXPECT_EQ(FlightModeMenu::heightFor(9), 360);
    EXPECT_EQ(FlightModeMenu::heightFor(40), 360);
    EXPECT_EQ(FlightModeMenu::titleFor(AutopilotKind::px4), "PX4 · 飛行模式");
    EXPECT_EQ(FlightModeMenu::titleFor(AutopilotKind::arduPilot), "ARDUPILOT · 飛行模式");
    EXPECT_EQ(FlightModeMenu::titleFor(AutopilotKind::unknown), "AUTOPILOT · 飛行模式");

    // "GUIDE" is no reported mode: no row is current, so every row may be chosen.
    std::vector<QString> chosen;
    // This menu stands alone without a selector, so nothing closes it after a choice and the loop
    // can click its three rows in turn.
    FlightModeMenu menu(120, "GUIDE", AutopilotKind::px4, modes(3),
                        [&](const FlightModeChoice& c) { chosen.push_back(c.name); });
    menu.show();
    for (QWidget* row : menu.findChildren<QWidget*>("flight-mode-row")) {
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 10));
    }
    EXPECT_EQ(chosen.size(), 3u);
}

TEST(MainHudStripTest, NoVehicleShowsDashesAndNoVehicleNumber) {
    MainHudStrip strip([](const FlightModeChoice&) {});
    strip.setTelemetry(stateWith({{1, flyingVehicle(1)}, {2, flyingVehicle(2)}}, std::nullopt), "—");
    // The strip is not shown in this test, so isVisible() would be false whatever the strip
    // decided; isHidden() tells what it set for the badge itself.
    EXPECT_TRUE(strip.vehicleNumber()->isHidden());
    const auto fields = strip.fields();
    EXPECT_EQ(fields[0]->content().label, "GPS · 未連線");
    EXPECT_EQ(fields[0]->content().icon, StatusIcon::none);
    for (HudField* f : fields) EXPECT_EQ(f->content().value, "—") << f->content().label.toStdString();
    EXPECT_FALSE(strip.modeSelector()->canOpen());
    // No link state was ever set, so this is the text the strip starts with.
    EXPECT_EQ(strip.linkStatus()->content().text, "未啟用連線");
}

TEST(MainHudStripTest, SelectedVehicleOfSeveral) {
    MainHudStrip strip([](const FlightModeChoice&) {});
    DroneStatus one = flyingVehicle(1);
    // A southern latitude checks that the sign turns into a letter: -25.5 is shown as 25.500000°
    // S. The altitude of 52.44 is cut to one decimal, 52.4 m.
    one.position = GeoPosition{-25.5, 121.25, 52.44};
    strip.setTelemetry(stateWith({{1, one}, {2, flyingVehicle(2)}}, 1), "MISSION");
    EXPECT_FALSE(strip.vehicleNumber()->isHidden());
    EXPECT_EQ(strip.vehicleNumber()->content().text, "#1");
    EXPECT_EQ(strip.vehicleNumber()->content().color, color(kBrightGreen));  // vehicle colour of id 1
    std::vector<QString> values;
    for (HudField* f : strip.fields()) values.push_back(f->content().value);
    // The order counts too: other tests here pick the GPS field by index 0 and the RC field by
    // index 3.
    EXPECT_EQ(values,
              (std::vector<QString>{"25.500000° S\n121.250000° E", "76% 15.8V", "12.4 A", "91% · 16通道",
                                    "52.4 m", "87°", "11.6 m/s", "12.3 m/s", "+1.8 m/s", "—", "—"}));
    EXPECT_EQ(strip.fields()[0]->content().label, "GPS · 3D定位");
    EXPECT_EQ(strip.fields()[0]->content().valueColor, color(kBrightGreen));
    EXPECT_TRUE(strip.modeSelector()->canOpen());

    // One vehicle: no number badge.
    strip.setTelemetry(stateWith({{1, one}}, 1), "MISSION");
    EXPECT_TRUE(strip.vehicleNumber()->isHidden());
    // A mode change in progress disables the selector.
    TelemetryState busy = stateWith({{1, one}}, 1);
    // The vehicle and its modes are as before, so this flag alone has to disable the selector.
    busy.modeChangeInProgress = true;
    strip.setTelemetry(busy, "MISSION");
    EXPECT_FALSE(strip.modeSelector()->canOpen());
}

// At the window's default width the row, with its wide link chip, is longer than the strip: it
// scrolls, and every item, the RC reading and the last field included, can be brought whole
// into view.
TEST(MainHudStripTest, AtTheDefaultWidthTheRowScrollsToShowEveryItemWhole) {
    // Declared before the strip and therefore destroyed after it, so the theme object lasts as
    // long as the widget.
    test::DarkTheme theme;
    MainHudStrip strip([](const FlightModeChoice&) {});
    strip.resize(1280, HudBar::kHeight);
    strip.show();
    LinkState link;
    link.phase = LinkPhase::connected;
    link.kind = LinkKind::udp;
    link.openKinds = {LinkKind::udp};
    link.openCount = 1;
    link.connectedCount = 1;
    strip.setLink(link);
    strip.setTelemetry(stateWith({{1, flyingVehicle(1)}}, 1), "MISSION");
    QApplication::processEvents();

    // Gives an item's left and right edge in the strip's coordinates at the present scroll
    // position. The result is out of date after any scrolling, so it is taken anew each time.
    const auto span = [&](QWidget* item) {
        const int left = item->mapTo(&strip, QPoint()).x();
        return std::pair{left, left + item->width()};
    };
    HudField* rc = strip.fields()[3];
    ASSERT_EQ(rc->content().label, "RC");
    QScrollBar* scroll = strip.scrollBar();
    ASSERT_GT(scroll->maximum(), 0);
    EXPECT_EQ(scroll->value(), 0);
    // At the start the last field must reach beyond the right edge, or the scrolling below would
    // not be needed to show it.
    EXPECT_GT(span(strip.fields().last()).second, strip.width());
    test::saveScreenshot(strip.grab().toImage(), "hud_strip_1280_start.png");

    for (HudField* field : {rc, strip.fields().last()}) {
        // Scrolls by just the part that sticks out on the right: a field ending at 1400 in a strip
        // of 1280 moves the row by 120. The lower limit of zero keeps a field that already fits
        // from scrolling the row back.
        scroll->setValue(scroll->value() + std::max(0, span(field).second - strip.width()));
        QApplication::processEvents();
        const auto [left, right] = span(field);
        // Both edges are checked, since a field could come in on the right and still be cut off on
        // the left.
        EXPECT_GE(left, 0) << field->content().label.toStdString();
        EXPECT_LE(right, strip.width()) << field->content().label.toStdString();
    }
    test::saveScreenshot(strip.grab().toImage(), "hud_strip_1280_end.png");
}

// At 1920 px, with two links, the vehicle number and the arming badge, every item of an armed
// vehicle is whole on screen without scrolling.
TEST(MainHudStripTest, AtFullHdEveryItemIsWholeWithBadgesAndTwoLinks) {
    test::DarkTheme theme;
    // The arming badge takes up room in the row, as do the second link and the vehicle number, so
    // the row is tested with these extras in place.
    MainHudStrip strip([](const FlightModeChoice&) {},
                       new HudBadge({QStringLiteral("狀態"), QStringLiteral("已解鎖"), color(kPinkRed), 88}));
    strip.resize(1920, HudBar::kHeight);
    strip.show();
    LinkState link;
    link.phase = LinkPhase::connected;
    link.kind = LinkKind::udp;
    link.openKinds = {LinkKind::udp, LinkKind::tcp};
    link.connectedKinds = {LinkKind::udp, LinkKind::tcp};
    link.openCount = 2;
    link.connectedCount = 2;
    strip.setLink(link);
    DroneStatus armed = flyingVehicle(1);
    armed.armed = true;
    strip.setTelemetry(stateWith({{1, armed}, {2, flyingVehicle(2)}}, 1), "MISSION");
    QApplication::processEvents();

    // A maximum of zero means that there is nothing to scroll to.
    EXPECT_EQ(strip.scrollBar()->maximum(), 0);
    for (QWidget* item : strip.items()) {
        // Hidden items take no room in the row, so their old geometry says nothing.
        if (item->isHidden()) continue;
        const int right = item->mapTo(&strip, QPoint(item->width(), 0)).x();
        EXPECT_LE(right, strip.width()) << item->metaObject()->className() << " " << item->width();
    }
    test::saveScreenshot(strip.grab().toImage(), "hud_strip_1920_armed_badges.png");
    // The right half, 960 by 100 px, is doubled in size so that small text can be judged in the
    // picture.
    test::saveScreenshot(strip.grab(QRect(960, 0, 960, 100)).toImage().scaled(1920, 200),
                         "hud_strip_1920_right_half_x2.png");
}

// While the same links are open the chip keeps one width, whatever their state.
TEST(MainHudStripTest, LinkChipKeepsOneWidthSoTheItemsBesideItNeverMove) {
    test::DarkTheme theme;
    MainHudStrip strip([](const FlightModeChoice&) {});
    strip.resize(1280, 100);
    strip.show();
    // The four states share these open kinds and the open count of 3, so what differs between them
    // is state alone.
    const QList<LinkKind> all{LinkKind::serial, LinkKind::udp, LinkKind::tcp};
    LinkState idle;
    idle.phase = LinkPhase::listening;
    idle.openKinds = all;
    idle.openCount = 3;
    LinkState scanning = idle;
    scanning.serialScanning = true;
    LinkState lost;
    lost.phase = LinkPhase::disconnected;
    lost.openKinds = all;
    lost.openCount = 3;
    // Copies the open kinds and count from the lost state; 2 connected and 1 disconnected make up
    // the 3 open links.
    LinkState partial = lost;
    partial.phase = LinkPhase::connected;
    partial.connectedCount = 2;
    partial.disconnectedCount = 1;

    // Empty in the first round, which has nothing to compare with. Later rounds compare with the
    // one before, so one change of width or position anywhere in the row of states fails.
    std::optional<int> chipWidth;
    std::optional<int> modeX;
    int shot = 0;
    for (const LinkState& state : {idle, scanning, lost, partial}) {
        strip.setLink(state);
        QApplication::processEvents();
        const int width = strip.linkStatus()->width();
        EXPECT_GE(width, 180);
        // Rules out a width that stays the same only because longer texts are cut off.
        EXPECT_GE(width, HudLinkStatus::widthToShow(strip.linkStatus()->content().text))
            << strip.linkStatus()->content().text.toStdString();
        const int x = strip.modeSelector()->mapTo(&strip, QPoint()).x();
        if (chipWidth) {
            EXPECT_EQ(width, *chipWidth);
            EXPECT_EQ(x, *modeX);
        }
        chipWidth = width;
        modeX = x;
        const std::string name = "hud_link_chip_" + std::to_string(shot++) + ".png";
        test::saveScreenshot(strip.grab(QRect(0, 0, 720, 100)).toImage(), name.c_str());
    }
    // Reads the chip as the loop left it, so the partly connected state has to stay last in the
    // list.
    EXPECT_EQ(strip.linkStatus()->content().text, "RS232/UDP/TCP · 2/3 已連線");
}

}  // namespace
}  // namespace kestrix
