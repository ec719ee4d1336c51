/*
 * Renders the flight view's widgets with fixed telemetry and saves the results as PNG files. The
 * pictures are not compared with anything here: the few expectations only check that the fleet
 * panel has its two cards and that the mode menu is open. Both tests build on the same two-vehicle
 * state, fed to single widgets in the first and through fakes to a whole page in the second. State
 * is set before a widget is grabbed, and in most steps the event loop turns in between so that
 * pending layout work is done.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "fake_holders.h"
#include "flight_view/drone_fleet_panel.h"
#include "flight_view/flight_instrument_readings.h"
#include "flight_view/hud_flight_mode_selector.h"
#include "flight_view/main_hud_strip.h"
#include "flight_view/map_page.h"
#include "flight_view/six_pack_instruments.h"
#include "screenshot_support.h"
#include "telemetry_fixture.h"

namespace kestrix {
namespace {

using test::DarkTheme;
using testing_support::flyingVehicle;
using testing_support::stateWith;

// Vehicle 1 stays as the fixture makes it and is selected. Vehicle 2 collects the unusual cases:
// no airspeed, a 2D fix, two failsafe bits and stale data. Its altitude is set through the
// position, so the fixture must supply one.
TelemetryState twoVehicles() {
    DroneStatus one = flyingVehicle(1);
    DroneStatus two = flyingVehicle(2);
    two.heading = 231;
    two.position->altitude = 18.2;
    two.battery = BatteryStatus{14.9, 8.1, 19};
    two.flightMode = "RTL";
    two.airspeed.reset();
    // Rounds to zero at one decimal but keeps its minus sign, a case that number formatting has to
    // handle.
    two.climbRate = -0.04;
    two.failsafeFlags = 16 | 8;
    two.gnss = GnssStatus{6, 2.1, GpsFixQuality::twoD};
    two.rc.rssi = 40;
    return stateWith({{1, one}, {2, two}}, 1, {{2, VehicleFreshness::stale}});
}

// The counts, kinds and link list are separate fields that nothing here ties together, so a change
// to one must be repeated in the others.
LinkState connectedUdp() {
    LinkState link;
    link.phase = LinkPhase::connected;
    link.kind = LinkKind::udp;
    link.openKinds = {LinkKind::udp};
    link.connectedKinds = {LinkKind::udp};
    link.openCount = 1;
    link.connectedCount = 1;
    LinkStatus status;
    status.link = 1;
    status.connected = true;
    status.loss = 0.012;
    status.latency = std::chrono::milliseconds(38);
    link.links = {LinkSnapshot{1, LinkConnection::udp("0.0.0.0", 14550), status, false}};
    return link;
}

// Passing DrawChildren alone leaves out the window background that render() draws by default, so
// the fill shows through wherever the widget is translucent.
QImage grabOnMapColour(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x4A, 0x5D, 0x4F));  // something map-like behind translucent parts
    QPainter painter(&image);
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(FlightViewScreenshotTest, StripInstrumentsAndFleetPanel) {
    DarkTheme theme;
    const TelemetryState state = twoVehicles();

    MainHudStrip strip([](const FlightModeChoice&) {});
    strip.setLink(connectedUdp());
    strip.setTelemetry(state, "MISSION");
    strip.resize(2300, HudBar::kHeight);
    strip.show();
    QApplication::processEvents();
    test::saveScreenshot(strip.grab().toImage(), "hud_strip.png");

    // Two vehicles are present but the selected id is empty, so the strip has none to describe.
    strip.setTelemetry(stateWith({{1, flyingVehicle(1)}, {2, flyingVehicle(2)}}, std::nullopt), "—");
    strip.setLink(LinkState{});
    strip.resize(1280, HudBar::kHeight);
    QApplication::processEvents();
    test::saveScreenshot(strip.grab().toImage(), "hud_strip_no_selection.png");

    SixPackInstruments six;
    six.setReadings(instrumentReadingsOf(state.selected()));
    six.show();
    test::saveScreenshot(grabOnMapColour(six), "six_pack.png");
    SixPackInstruments idle;
    idle.show();
    test::saveScreenshot(grabOnMapColour(idle), "six_pack_no_vehicle.png");

    DroneFleetPanel panel([](int) {});
    // The fleet goes in before the size hint is read, because the hint can depend on the cards.
    panel.setFleet(state.vehicles, state.selectedSystemId, state.freshness);
    panel.resize(panel.sizeHint());
    panel.show();
    QApplication::processEvents();
    EXPECT_EQ(panel.cards().size(), 2);
    test::saveScreenshot(grabOnMapColour(panel), "fleet_panel.png");
}

TEST(FlightViewScreenshotTest, MainScreenWithTwoVehicles) {
    DarkTheme theme;
    testing_support::PageOverFakes fakes;
    MapPage& page = fakes.page;
    fakes.telemetry->push(twoVehicles());
    LinkState partlyLost = connectedUdp();
    // One link is up and one is down: the connected count of 1 comes from connectedUdp(), and with
    // the one disconnected link it makes up the 2 open ones.
    partlyLost.openKinds = {LinkKind::udp, LinkKind::tcp};
    partlyLost.openCount = 2;
    partlyLost.disconnectedCount = 1;
    LinkStatus down;
    down.link = 2;
    partlyLost.links.append(LinkSnapshot{2, LinkConnection::tcp("10.0.0.2", 5760), down, false});
    fakes.link->push(partlyLost);
    page.showMenu(LogoMenu::main);
    QApplication::processEvents();
    test::saveScreenshot(page.grab().toImage(), "main_screen.png");

    // The logo menu is closed first so that the second picture shows the mode menu without it.
    page.closeMenu();
    page.strip()->modeSelector()->toggle();
    QApplication::processEvents();
    EXPECT_TRUE(page.strip()->modeSelector()->isMenuShown());
    test::saveScreenshot(page.grab().toImage(), "main_screen_mode_menu.png");
    page.strip()->modeSelector()->close();
}

}  // namespace
}  // namespace kestrix
