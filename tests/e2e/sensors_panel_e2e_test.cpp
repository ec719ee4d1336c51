// The sensors panel of the setup page over the real core, against a simulated ArduPilot: the
// operator starts the accelerometer calibration from its dialog, places the vehicle on each side
// the autopilot asks for and presses "下一步", to the end; and a start the vehicle turns away
// for now.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "event_wait.h"
#include "mavlink/enums.h"
#include "mission_param_rig.h"
#include "native/sensor_calibration_ffi_data_source.h"
#include "parameters/parameter_use_cases.h"
#include "parameters/vehicle_parameter_repository_impl.h"
#include "screenshot_support.h"
#include "vehicle_config_over_rig.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/sensors/calibration_dialogs.h"
#include "vehicle_setup/sensors/sensor_calibration_bloc.h"
#include "vehicle_setup/sensors/sensor_calibration_repository_impl.h"
#include "vehicle_setup/sensors/sensors_section_panel.h"
#include "vehicle_setup/sensors/side_tile.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;

// Returns the first visible widget of that name and type, or null. A plain findChild could return
// a hidden one, and the tests use null to mean that the operator cannot see the widget.
template <typename W>
W* shown(QWidget& root, const QString& key) {
    for (auto* w : root.findChildren<W*>(key))
        if (w->isVisible()) return w;
    return nullptr;
}

class SensorsPanelEndToEnd : public ::testing::Test {
  protected:
    // The order matters: the vehicle's parameters are read before the panel is built, and the
    // calibration watch is requested before the panel is shown.
    void SetUp() override {
        sim::VehicleConfig config;
        config.autopilot = sim::Autopilot::ardupilot;
        link = rig.addVehicle(config);
        ASSERT_TRUE(rig.startAndWaitForVehicles());
        const VehicleTarget target{link, 1, AutopilotKind::arduPilot, {}};
        setup = vehicleConfigOverRig(rig, target);
        setup->add(VehicleConfigStarted{});
        ASSERT_TRUE(waitUntil([&] { return setup->state().status == VehicleConfigStatus::ready; }, 30s));
        auto calibrations = std::make_shared<SensorCalibrationFfiDataSource>(rig.session());
        auto repository =
            std::make_shared<SensorCalibrationRepositoryImpl>([calibrations] { return calibrations; }, 6s);
        calibration = std::make_unique<SensorCalibrationBloc>(repository, target);
        calibration->add(SensorCalibrationWatchStarted{});
        panel = std::make_unique<SensorsSectionPanel>(setup.get(), calibration.get(), SensorsSection::accelerometer);
        panel->setStyleSheet(QStringLiteral("background: #0B0F16;"));
        panel->resize(640, 560);
        panel->show();
        // The tests look widgets up by visibility and take pictures of the panel, so the window
        // has to be on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }
    void TearDown() override {
        // The panel holds plain pointers to both holders, so it goes before they are closed. The
        // holders may be null if SetUp stopped early.
        panel.reset();
        if (calibration) calibration->close();
        if (setup) setup->close();
    }

    // Presses the start button and answers the dialog with its start button, as the operator
    // would; the dialog is looked at on the way.
    void startFromTheDialog() {
        auto* start = shown<QPushButton>(*panel, QStringLiteral("calibrate-accelerometer"));
        ASSERT_TRUE(start);
        ASSERT_TRUE(start->isEnabled());
        bool answered = false;
        // The click on the start button does not return while the modal dialog is open, so the
        // answer has to come from a timer running inside the dialog's own event loop.
        auto* poll = new QTimer(panel.get());
        QObject::connect(poll, &QTimer::timeout, poll, [&answered, poll] {
            auto* dialog = qobject_cast<CalibrationConfirmDialog*>(QApplication::activeModalWidget());
            // The timer may fire before the dialog is up; the next tick looks again.
            if (!dialog) return;
            // Stopped before the confirm click, so that a later tick cannot answer the dialog
            // twice.
            poll->stop();
            test::saveScreenshot(dialog->grab().toImage(), "e2e_accel_confirm.png");
            EXPECT_TRUE(dialog->simpleBox());  // offered on ArduPilot
            dialog->findChild<QPushButton*>(QStringLiteral("calibration-confirm"))->click();
            answered = true;
        });
        // Has to run before the click below, which blocks until the dialog is answered.
        poll->start(20);
        start->click();
        EXPECT_TRUE(answered);
        poll->deleteLater();
    }
    // Empty while no phase label is visible, so callers can compare the text without a null check.
    QString phase() {
        auto* label = shown<QLabel>(*panel, QStringLiteral("calibration-phase"));
        return label ? label->text() : QString();
    }

    test::DarkTheme theme;
    // Twenty simulated seconds pass in a real one, which keeps the six-sided calibration short.
    MissionParamRig rig{systemClock(), 20};
    int link = 0;
    std::unique_ptr<VehicleConfigBloc> setup;
    std::unique_ptr<SensorCalibrationBloc> calibration;
    std::unique_ptr<SensorsSectionPanel> panel;
};

TEST_F(SensorsPanelEndToEnd, AccelerometerCalibrationThroughTheDialogToItsEnd) {
    startFromTheDialog();
    QStringList prompts;
    std::set<QString> placed;
    // The condition also plays the operator: on each pass it notes a new prompt, presses next
    // where that is due, and then tests the text read at the start of the pass.
    const bool ended = waitUntil(
        [&] {
            const QString text = phase();
            if (!text.isEmpty() && (prompts.isEmpty() || prompts.last() != text)) prompts << text;
            // The operator places the vehicle on each side asked for, once, and goes on.
            auto* next = shown<QPushButton>(*panel, QStringLiteral("calibration-next"));
            // Keyed by the prompt, which names the side. While the same prompt stays up with the
            // button enabled, the insertion fails and no second press follows.
            if (next && next->isEnabled() && placed.insert(text).second) {
                // The size already counts the current side, so 3 means the third side is being
                // asked for and not yet confirmed.
                if (placed.size() == 3) test::saveScreenshot(panel->grab().toImage(), "e2e_accel_third_side.png");
                next->click();
            }
            return text == QStringLiteral("校正完成。請重新開機飛控後再飛行。");
        },
        30s);
    // Taken before the assertion, so a run that did not finish leaves a picture as well.
    test::saveScreenshot(panel->grab().toImage(), "e2e_accel_done.png");
    ASSERT_TRUE(ended) << prompts.join(QLatin1Char('\n')).toStdString();
    for (const char* side : {"水平放置", "上下顛倒", "機頭朝下", "機尾朝下", "左側朝下", "右側朝下"}) {
        EXPECT_TRUE(prompts.contains(QStringLiteral("請把載具「%1」並保持不動，再按「下一步」。").arg(side))) << side;
    }
    // Every side tile reads done, and only the close button is left.
    int done = 0;
    // Hidden tiles are left out, so the count is of what the operator sees.
    for (auto* tile : panel->findChildren<SideTile*>())
        if (tile->isVisible() && tile->status() == QStringLiteral("完成")) ++done;
    EXPECT_EQ(done, 6);
    EXPECT_TRUE(shown<QPushButton>(*panel, QStringLiteral("calibration-dismiss")));
    EXPECT_FALSE(shown<QPushButton>(*panel, QStringLiteral("calibration-cancel")));
}

TEST_F(SensorsPanelEndToEnd, ATemporarilyRejectedStartShowsWhy) {
    // Has to be in place before the dialog is confirmed, because the confirmation sends the start.
    rig.withVehicle(0, [](sim::Vehicle& v) {
        v.set_calibration_behaviour(sim::CalibrationBehaviour{.refuse = mavlink::MavResult::TEMPORARILY_REJECTED});
        return 0;
    });
    startFromTheDialog();
    ASSERT_TRUE(waitUntil([&] { return calibration->state().progress && calibration->state().progress->isFinal(); },
                          10s));
    // The wait above watches the holder's state; this gives the panel time to show it.
    pause(50ms);
    EXPECT_EQ(phase(), "飛控暫時拒絕：可能已解鎖、正在進行其他工作，或前置檢查未通過。");
    test::saveScreenshot(panel->grab().toImage(), "e2e_accel_rejected.png");
    // Closing it brings the start button back.
    shown<QPushButton>(*panel, QStringLiteral("calibration-dismiss"))->click();
    pause(50ms);
    EXPECT_TRUE(shown<QPushButton>(*panel, QStringLiteral("calibrate-accelerometer")));
}

}  // namespace
}  // namespace kestrix::e2e
