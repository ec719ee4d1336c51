// A first flight the way an operator meets the program: it starts, connects by itself to a
// simulated PX4 copter, and through the main screen's own widgets the vehicle is armed, taken
// off, flown to a point on the map, given a five-point mission that is uploaded, started,
// paused, resumed and ended with a return and landing; the plan goes out to a .plan file and
// back; the messages panel is opened; closing the window shuts the program down with the
// session closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <set>

#include "core/service_registry.h"
#include "event_wait.h"
#include "flight_view/command_bar.h"
#include "flight_view/logo_menu.h"
#include "flight_view/map_page.h"
#include "flight_view/planning_hint.h"
#include "maps/map_view.h"
#include "mavlink/enums.h"
#include "mission/geodesy.h"
#include "mission/mission_planning_bloc.h"
#include "program_rig.h"
#include "shell/transport_startup.h"
#include "simvehicle/simulator.h"
#include "simvehicle/vehicle.h"
#include "telemetry/message_bell_button.h"
#include "telemetry/message_list_view.h"
#include "telemetry/message_panel.h"
#include "telemetry/telemetry_bloc.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;

// Answers the next file dialog the program opens with `path`, as an operator typing it would.
class FileDialogAnswer : public QObject {
  public:
    explicit FileDialogAnswer(QString path) : _path(std::move(path)) {
        _poll.setInterval(50);
        QObject::connect(&_poll, &QTimer::timeout, this, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(widget);
                if (dialog == nullptr || !dialog->isVisible()) continue;
                _poll.stop();
                // Typed into the name field, as the operator would; selectFile() loses to the
                // suggested name in a save dialog.
                const QFileInfo target(_path);
                dialog->setDirectory(target.absolutePath());
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (name != nullptr) name->setText(target.fileName());
                else dialog->selectFile(_path);
                static_cast<QDialog*>(dialog)->accept();  // public there, virtual here
                answered = true;
                return;
            }
        });
        _poll.start();
    }
    bool answered = false;

  private:
    QString _path;
    QTimer _poll;
};

// Clicks the map where a coordinate is shown.
void tapMapAt(ProgramRig& app, const GeoCoordinate& where) {
    MapView* map = app.page->mapView();
    const QPoint pixel = map->toScreen(where).toPoint();
    ASSERT_TRUE(map->rect().contains(pixel)) << pixel.x() << "," << pixel.y();
    QTest::mouseClick(map, Qt::LeftButton, {}, pixel);
    // Taps closer than 1 s apart may be taken for one.
    app.pause(1100ms);
}

std::size_t countOf(const std::vector<sim::ReceivedCommand>& received, std::uint16_t command) {
    std::size_t count = 0;
    for (const sim::ReceivedCommand& one : received) count += one.command == command ? 1 : 0;
    return count;
}

TEST(FirstFlight, FromStartToExitThroughTheMainScreen) {
    ProgramRig app;
    ASSERT_TRUE(app.ready());
    sim::Simulator simulator(sim::SimulatorOptions{.speedup = 8});
    simulator.add_vehicle(sim::VehicleConfig{}, app.vehicleLink());
    simulator.start();
    auto received = [&] { return simulator.with_vehicle(0, [](sim::Vehicle& v) { return v.received_commands(); }); };
    auto onVehicle = [&] { return simulator.with_vehicle(0, [](sim::Vehicle& v) { return v.snapshot(); }); };

    // The vehicle connects by itself and is selected.
    ASSERT_TRUE(app.commandBarReady(1));
    EXPECT_EQ(app.vehicle(1)->autopilot, AutopilotKind::px4);
    app.screenshot(QStringLiteral("01-connected"));

    // Arm and take off to 30 m.
    app.tapCommand("flight-cmd-arm");
    app.confirm();
    ASSERT_TRUE(app.waitFor([&] { return app.vehicle(1)->armed; }, 15s));
    EXPECT_TRUE(app.snackShown(QStringLiteral("#1 號機已接受：解鎖")));
    ASSERT_TRUE(app.waitFor(
        [&] { return app.page->commandBar()->button("flight-cmd-takeoff")->isCommandEnabled(); }, 10s));
    app.tapCommand("flight-cmd-takeoff");
    app.dialog();
    app.screenshot(QStringLiteral("02-takeoff-dialog"));
    app.confirm(QStringLiteral("30"));
    EXPECT_TRUE(app.snackShown(QStringLiteral("#1 號機已接受：起飛")));
    ASSERT_TRUE(app.waitFor([&] { return app.vehicle(1)->position->altitude > 28.5; }, 60s));

    // Fly to a point 80 m east, tapped on the map, confirmed in the point's menu.
    const GeoPosition here = *app.vehicle(1)->position;
    const GeoCoordinate point = vincentyDestination({here.latitude, here.longitude}, 80.0, 90.0);
    app.page->mapView()->setZoom(17);
    app.pause(100ms);
    tapMapAt(app, point);
    QPushButton* fly = nullptr;
    ASSERT_TRUE(app.waitFor(
        [&] { return (fly = app.page->findChild<QPushButton*>(QStringLiteral("guide-fly"))) && fly->isVisible(); },
        5s));
    app.screenshot(QStringLiteral("03-guide-menu"));
    app.click(fly);
    app.confirm();
    ASSERT_TRUE(app.page->bookkeeping().guidingVehicle(1));
    ASSERT_TRUE(app.waitFor([&] { return !app.page->bookkeeping().guides.contains(1); }, 60s));
    const GeoPosition arrived = *app.vehicle(1)->position;
    EXPECT_LE(vincentyDistanceM({arrived.latitude, arrived.longitude}, point), 11.0);

    // Plan five points on the map: the take-off at the vehicle, four route points, home.
    ASSERT_TRUE(app.openMenu(QStringLiteral("任務規劃")));
    ASSERT_TRUE(app.tapRow(QStringLiteral("起飛點")));
    ASSERT_TRUE(app.waitFor([&] { return app.planning->state().plan.takeoff.has_value(); }, 2s));
    ASSERT_TRUE(app.tapRow(QStringLiteral("一般航點")));
    ASSERT_TRUE(app.waitFor([&] { return app.planning->state().isPickingWaypoint; }, 2s));
    EXPECT_TRUE(app.waitFor(
        [&] { return app.page->planningHint()->text() == QStringLiteral("請在地圖上點擊任一點以新增一般航點"); }, 2s));
    app.page->mapView()->setCenter({arrived.latitude, arrived.longitude});
    app.page->mapView()->setZoom(16);
    app.pause(100ms);
    const GeoCoordinate start{arrived.latitude, arrived.longitude};
    const std::vector<GeoCoordinate> route = {
        vincentyDestination(start, 150.0, 0.0), vincentyDestination(start, 250.0, 45.0),
        vincentyDestination(start, 250.0, 135.0), vincentyDestination(start, 150.0, 180.0)};
    for (const GeoCoordinate& where : route) tapMapAt(app, where);
    ASSERT_TRUE(app.waitFor([&] { return app.planning->state().plan.waypoints.size() == route.size(); }, 5s))
        << app.planning->state().plan.waypoints.size();
    ASSERT_TRUE(app.tapRow(QStringLiteral("返家點")));
    ASSERT_TRUE(app.waitFor([&] { return app.planning->state().plan.hasReturnHome; }, 2s));
    const MissionPlan planned = app.planning->state().plan;
    app.screenshot(QStringLiteral("04-planned"));

    ASSERT_TRUE(app.tapRow(QStringLiteral("上傳航點")));
    // The operator reads the outcome in the planning hint over the map.
    ASSERT_TRUE(app.waitFor(
        [&] {
            return app.page->planningHint()->isVisible() &&
                   app.page->planningHint()->text() == QStringLiteral("航點已上傳");
        },
        20s));
    EXPECT_TRUE(app.planning->state().transferAccepted);
    EXPECT_GE(onVehicle().mission_count, 6u);
    app.screenshot(QStringLiteral("05-uploaded"));

    // Out to a .plan file and back in.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("first-flight.plan"));
    {
        FileDialogAnswer answer(file);
        ASSERT_TRUE(app.openMenu(QStringLiteral("任務規劃")));
        ASSERT_TRUE(app.tapRow(QStringLiteral("匯出")));
        EXPECT_TRUE(app.snackShown(QStringLiteral("航點已匯出")));
        EXPECT_TRUE(answer.answered);
    }
    ASSERT_TRUE(QFile::exists(file)) << QDir(folder.path()).entryList().join(",").toStdString();
    {
        FileDialogAnswer answer(file);
        ASSERT_TRUE(app.openMenu(QStringLiteral("任務規劃")));
        ASSERT_TRUE(app.tapRow(QStringLiteral("匯入")));
        EXPECT_TRUE(app.snackShown(QStringLiteral("航點已匯入")));
    }
    EXPECT_TRUE(app.waitFor([&] { return app.planning->state().plan == planned; }, 2s));

    // Start, pause, resume, then end the run with a return; the vehicle lands and disarms.
    ASSERT_TRUE(app.openMenu(QStringLiteral("任務執行")));
    ASSERT_TRUE(app.tapRow(QStringLiteral("開始任務")));
    ASSERT_TRUE(app.waitFor([&] { return app.row(QStringLiteral("暫停任務")) != nullptr; }, 6s));
    EXPECT_EQ(app.vehicle(1)->flightMode, QStringLiteral("MISSION"));
    ASSERT_TRUE(app.tapRow(QStringLiteral("暫停任務")));
    ASSERT_TRUE(app.waitFor([&] { return app.row(QStringLiteral("繼續任務")) != nullptr; }, 6s));
    EXPECT_EQ(app.vehicle(1)->flightMode, QStringLiteral("HOLD"));
    app.screenshot(QStringLiteral("06-paused"));
    ASSERT_TRUE(app.tapRow(QStringLiteral("繼續任務")));
    ASSERT_TRUE(app.waitFor([&] { return app.row(QStringLiteral("暫停任務")) != nullptr; }, 6s));
    EXPECT_EQ(app.vehicle(1)->flightMode, QStringLiteral("MISSION"));
    ASSERT_TRUE(app.tapRow(QStringLiteral("終止任務")));
    app.dialog();
    app.screenshot(QStringLiteral("07-terminate-question"));
    ASSERT_TRUE(app.answer(QStringLiteral("確定")));
    ASSERT_TRUE(app.waitFor([&] { return app.vehicle(1)->flightMode == QStringLiteral("RTL"); }, 6s));
    EXPECT_FALSE(app.snacks.contains(QStringLiteral("任務尚未開始")));
    ASSERT_TRUE(app.waitFor([&] { return !app.vehicle(1)->armed; }, 120s));
    app.screenshot(QStringLiteral("08-landed"));
    EXPECT_LE(vincentyDistanceM({app.vehicle(1)->position->latitude, app.vehicle(1)->position->longitude},
                                {here.latitude, here.longitude}),
              150.0);

    // What the vehicle was asked to do, each once.
    const auto commands = received();
    EXPECT_EQ(countOf(commands, mavlink::MavCmd::NAV_TAKEOFF), 1u);
    EXPECT_EQ(countOf(commands, mavlink::MavCmd::NAV_RETURN_TO_LAUNCH), 1u);
    EXPECT_GE(countOf(commands, mavlink::MavCmd::COMPONENT_ARM_DISARM), 1u);

    // The messages panel opens from the bell and lists the vehicle's texts.
    MessageBellButton* bell = app.page->messageBell();
    ASSERT_NE(bell, nullptr);
    app.click(bell);
    ASSERT_TRUE(app.waitFor([&] { return bell->panel() && bell->panel()->isVisible(); }, 5s));
    EXPECT_TRUE(app.waitFor([&] { return bell->panel()->list()->count() > 0; }, 5s));
    app.screenshot(QStringLiteral("09-messages"));
    app.click(bell);
    EXPECT_TRUE(app.waitFor([&] { return !bell->panel() || !bell->panel()->isVisible(); }, 5s));

    // Closing the window waits for the shutdown, then the session is gone.
    simulator.stop();
    EXPECT_FALSE(app.window->close());
    EXPECT_TRUE(app.waitFor([&] { return !app.window->isVisible(); }, 10s));
    EXPECT_FALSE(sl().isRegistered<TransportStartup>());
}

}  // namespace
}  // namespace kestrix::e2e
