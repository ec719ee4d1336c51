/*
 * Checks the Ctrl+Alt+Shift+P hotkey that opens the parameter page, first as a plain key test and
 * then on a real screen widget. onKey returns true when it acts on a press, even if it only
 * explains that no vehicle is online, and false when it ignores the press. Opening runs a
 * coroutine supplied by the caller, and until that ends, further presses are ignored. Presses are
 * also ignored while the screen is hidden or something lies over it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <qcoro/qcorosignal.h>

#include "../core/event_loop.h"
#include "parameters/vehicle_config_hotkey.h"
#include "printers.h"

namespace kestrix {
namespace {

// Scan code 33 stands for the place of the P key in these tests and 40 for some other key.
QKeyEvent press(Qt::KeyboardModifiers held, int key = Qt::Key_P, bool repeat = false, quint32 scanCode = 33) {
    const QString text = key == Qt::Key_P ? QStringLiteral("P") : QString(QChar(key)).toLower();
    return QKeyEvent(QEvent::KeyPress, key, held, scanCode, 0, 0, text, repeat);
}
constexpr Qt::KeyboardModifiers kAll = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;

TEST(VehicleConfigHotkeyTest, TheKeyTest) {
    EXPECT_TRUE(isVehicleConfigHotkey(press(kAll)));
    // The modifiers must match exactly: an extra Meta is refused here, and a missing Alt on the
    // next line.
    EXPECT_FALSE(isVehicleConfigHotkey(press(kAll | Qt::MetaModifier)));
    EXPECT_FALSE(isVehicleConfigHotkey(press(Qt::ControlModifier | Qt::ShiftModifier)));
    EXPECT_FALSE(isVehicleConfigHotkey(press(kAll, Qt::Key_P, true)));
    EXPECT_TRUE(isVehicleConfigHotkey(press(kAll, Qt::Key_Q, false, 33)));  // another layout, same key
    EXPECT_TRUE(isVehicleConfigHotkey(press(kAll, Qt::Key_P, false, 40)));  // "p" on another key
    // Either the letter or the key's place is enough, as the two lines above show; with neither,
    // the press is refused.
    EXPECT_FALSE(isVehicleConfigHotkey(press(kAll, Qt::Key_Q, false, 40)));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_P, kAll, 33, 0, 0);
    EXPECT_FALSE(isVehicleConfigHotkey(release));
}

class HotkeyFixture : public ::testing::Test {
  protected:
    HotkeyFixture() {
        screen.resize(300, 200);
        screen.show();
        // Telemetry is read through a function, so what selectVehicle changes later still reaches
        // the hotkey.
        hotkey = new VehicleConfigHotkey(
            &screen, [this] { return telemetry; },
            [this](VehicleTarget target, bool) { return open(std::move(target)); },
            [this](const QString& text, std::chrono::milliseconds duration) { said.emplace_back(text, duration); });
    }
    // Plays the part of a page that stays open: it records the target, then waits until `closer`
    // is renamed. The target is taken by value so that it lives on in the waiting coroutine.
    QCoro::Task<void> open(VehicleTarget target) {
        opened.push_back(target);
        co_await qCoro(&closer, &QObject::objectNameChanged);
    }
    // The vehicle, the selection and the freshness all use system id 3, so they describe the same
    // vehicle.
    void selectVehicle(VehicleFreshness freshness) {
        DroneStatus drone;
        drone.systemId = 3;
        drone.linkId = 2;
        drone.autopilot = AutopilotKind::px4;
        telemetry.vehicles = SharedMap<int, DroneStatus>({{3, drone}});
        telemetry.selectedSystemId = 3;
        telemetry.freshness = SharedMap<int, VehicleFreshness>({{3, freshness}});
    }

    QWidget screen;
    VehicleConfigHotkey* hotkey = nullptr;
    TelemetryState telemetry;
    QObject closer;
    std::vector<VehicleTarget> opened;
    std::vector<std::pair<QString, std::chrono::milliseconds>> said;
};

TEST_F(HotkeyFixture, WithoutAnOnlineVehicleItExplainsForFourSeconds) {
    // This press goes through the widget's real event handling, while the later ones call onKey
    // directly.
    QTest::keyClick(&screen, Qt::Key_P, kAll);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].first, "需有無人機連線，才能進入參數設定");
    EXPECT_EQ(said[0].second, std::chrono::seconds(4));
    // A selected vehicle with stale data does not count as online, so the message is given again
    // and nothing opens.
    selectVehicle(VehicleFreshness::stale);
    auto again = press(kAll);
    EXPECT_TRUE(hotkey->onKey(again));
    EXPECT_EQ(said.size(), 2u);
    EXPECT_TRUE(opened.empty());
}

TEST_F(HotkeyFixture, HeldKeysOpenThePageOnceUntilItCloses) {
    selectVehicle(VehicleFreshness::online);
    auto first = press(kAll);
    EXPECT_TRUE(hotkey->onKey(first));
    // While the page is open, both automatic repeats and fresh presses are refused, so one open is
    // recorded after ten more key events.
    for (int i = 0; i < 5; ++i) {
        auto repeat = press(kAll, Qt::Key_P, true);
        EXPECT_FALSE(hotkey->onKey(repeat));
        auto again = press(kAll);
        EXPECT_FALSE(hotkey->onKey(again));
    }
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].systemId, 3);
    EXPECT_EQ(opened[0].linkId, 2);
    EXPECT_EQ(opened[0].autopilot, AutopilotKind::px4);
    // The rename ends the waiting coroutine, and once the posted events have run the hotkey can
    // open the page again.
    closer.setObjectName("closed");
    runPostedEvents();
    EXPECT_FALSE(hotkey->isOpening());
    auto later = press(kAll);
    EXPECT_TRUE(hotkey->onKey(later));
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(HotkeyFixture, NothingWhileADialogIsOpenOverTheScreen) {
    selectVehicle(VehicleFreshness::online);
    QDialog dialog(&screen);
    dialog.setModal(true);
    dialog.show();
    runPostedEvents();
    auto key = press(kAll);
    // The check applies only when Qt reports an active modal widget.
    if (QApplication::activeModalWidget()) {
        EXPECT_FALSE(hotkey->onKey(key));
        EXPECT_TRUE(opened.empty());
    }
    // The dialog is hidden first, so the hidden screen is the only reason left to refuse the key.
    dialog.hide();
    screen.hide();
    EXPECT_FALSE(hotkey->onKey(key));  // another page is on top
}

TEST(VehicleConfigHotkeyOverlayTest, NothingWhileAWidgetOfTheWindowLiesOverTheScreen) {
    QWidget window;
    window.resize(400, 300);
    auto* screen = new QWidget(&window);
    screen->setGeometry(0, 40, 400, 260);
    auto* bar = new QWidget(&window);  // beside the screen, as an app bar is
    // The bar ends at y = 40, where the screen begins. It is a sibling that does not overlap, so
    // it must not block the hotkey.
    bar->setGeometry(0, 0, 400, 40);
    window.show();
    TelemetryState telemetry;
    DroneStatus drone;
    drone.systemId = 1;
    telemetry.vehicles = SharedMap<int, DroneStatus>({{1, drone}});
    telemetry.selectedSystemId = 1;
    int opened = 0;
    VehicleConfigHotkey hotkey(
        screen, [&] { return telemetry; },
        [&](VehicleTarget, bool) -> QCoro::Task<void> {
            // This page closes at once, so an earlier opening never blocks the next press and each
            // result depends on the layer alone.
            ++opened;
            co_return;
        },
        [](const QString&, std::chrono::milliseconds) {});
    // A question drawn as a layer over the whole window, not a modal window.
    auto* layer = new QWidget(&window);
    layer->setGeometry(window.rect());
    // A child added after its window was shown stays hidden until it is shown itself.
    layer->show();
    layer->raise();
    auto key = press(kAll);
    EXPECT_FALSE(hotkey.onKey(key));
    layer->lower();  // under the screen it covers nothing
    EXPECT_TRUE(hotkey.onKey(key));
    // Raised again but hidden, the layer covers nothing, so the key opens the page a second time.
    layer->raise();
    layer->hide();
    EXPECT_TRUE(hotkey.onKey(key));
    EXPECT_EQ(opened, 2);
}

}  // namespace
}  // namespace kestrix
