// Cancelling sensor calibrations on the setup page over the real core, against a simulated
// ArduCopter that answers as the real one does: its accelerometer calibration cannot be
// cancelled and stays open, asking for the next position, until the vehicle restarts; after a
// cancelled compass calibration it will not arm until it restarts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "core/fake_clock.h"
#include "core/slide_to_confirm.h"
#include "event_wait.h"
#include "mavlink/enums.h"
#include "mission_param_rig.h"
#include "native/sensor_calibration_ffi_data_source.h"
#include "native/status_text_ffi_data_source.h"
#include "native/vehicle_maintenance_ffi_data_source.h"
#include "parameters/fake_parameters_page.h"
#include "parameters/parameters_bloc.h"
#include "parameters/vehicle_maintenance_repository_impl.h"
#include "screenshot_support.h"
#include "vehicle_config_over_rig.h"
#include "widget_test_support.h"
#include "vehicle_setup/page/vehicle_config_page.h"
#include "vehicle_setup/sensors/calibration_dialogs.h"
#include "vehicle_setup/sensors/calibration_run_view.h"
#include "vehicle_setup/sensors/sensor_calibration_bloc.h"
#include "vehicle_setup/sensors/sensor_calibration_repository_impl.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;
namespace mav = kestrix::mavlink;

// Finds a child widget by object name, but only one the user could see: a hidden one of the same
// name is passed over, and a child counts as visible only while its ancestors are shown as well.
// Returns null when none matches, so a call can serve directly as a waitUntil condition.
template <typename W>
W* shown(QWidget& root, const QString& key) {
    for (auto* w : root.findChildren<W*>(key))
        if (w->isVisible()) return w;
    return nullptr;
}

// Drives the real page with clicks and reads results at both ends: the page's labels and bloc
// state on one side, the commands the simulated vehicle recorded on the other. In between run the
// bloc, the repository, the FFI data source and the rig's session. SetUp leaves each test on the
// sensors section with the configuration loaded.
class CalibrationCancelEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::VehicleConfig config;
        // The member is read here and not in a constructor, so a derived fixture can choose
        // another autopilot in its own constructor, which GoogleTest runs before SetUp.
        config.autopilot = autopilot;
        config.realistic = true;
        link = rig.addVehicle(config);
        // Accelerometers calibrated before: the compass may be calibrated too.
        rig.withVehicle(0, [](sim::Vehicle& v) { return v.set_param("INS_ACCOFFS_X", 0.02); });
        ASSERT_TRUE(rig.startAndWaitForVehicles());
        target = VehicleTarget{
            link, 1, autopilot == sim::Autopilot::px4 ? AutopilotKind::px4 : AutopilotKind::arduPilot, {}};
        setup = vehicleConfigOverRig(rig, target);
        auto session = rig.session();
        auto calibrations = std::make_shared<SensorCalibrationFfiDataSource>(session);
        auto texts = std::make_shared<StatusTextFfiDataSource>(session);
        auto maintenance = std::make_shared<VehicleMaintenanceFfiDataSource>(session);
        // Calibrations run on the system clock, so their waits take real time in these tests; the
        // favourites and metadata fakes get pageClock, which no test advances.
        auto repository = std::make_shared<SensorCalibrationRepositoryImpl>(
            [calibrations] { return calibrations; }, 6s, systemClock(), [texts] { return texts; });
        auto makeParameters = [this, maintenance](const VehicleTarget& t) {
            return std::make_shared<ParametersBloc>(
                std::make_shared<test::FakeFavoritesRepository>(pageClock),
                std::make_shared<VehicleMaintenanceRepositoryImpl>([maintenance] { return maintenance; }, 3s),
                std::make_shared<test::FakeMetadataRepository>(pageClock), t);
        };
        page = std::make_unique<VehicleConfigPage>(setup, makeParameters);
        page->setCalibrationHolders(std::make_shared<SensorCalibrationBloc>(repository, target), nullptr);
        page->resize(1280, 800);
        // The page has to be on screen before anything is looked up: shown() skips the children of
        // a hidden page, and the mouse events sent later need an exposed window.
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        ASSERT_TRUE(waitUntil([&] { return setup->state().status == VehicleConfigStatus::ready; }, 30s));
        setup->add(VehicleConfigSectionSelected{VehicleConfigSection::sensors, std::nullopt, std::nullopt});
        ASSERT_TRUE(waitUntil([&] { return shown<QPushButton>(*page, QStringLiteral("calibrate-accelerometer")); }, 5s));
    }
    // Destroys the page while the rig and the clock it was built on still exist. If SetUp stopped
    // early the pointer is null and nothing happens.
    void TearDown() override { page.reset(); }

    // Presses a calibration's start button and answers its dialog with "開始校正".
    void start(const QString& key) {
        QPushButton* button = nullptr;
        // The assignment inside the condition keeps the button from the latest poll, since one
        // found earlier may have been replaced. A button that stays disabled for 10 seconds fails
        // the wait, and the page's note, if visible, is printed with it. A failed ASSERT leaves
        // only this helper, not the calling test.
        ASSERT_TRUE(waitUntil([&] { return (button = shown<QPushButton>(*page, key)) && button->isEnabled(); }, 10s))
            << (shown<QLabel>(*page, QStringLiteral("calibration-note"))
                    ? shown<QLabel>(*page, QStringLiteral("calibration-note"))->text().toStdString()
                    : std::string());
        // The timer is started before the click because the confirmation is modal: if click() runs
        // the dialog's own event loop, it does not return until the dialog closes, and only
        // something fired within that loop can press confirm.
        auto* poll = new QTimer(page.get());
        QObject::connect(poll, &QTimer::timeout, poll, [poll] {
            auto* dialog = qobject_cast<CalibrationConfirmDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            // Stopping first keeps a further tick from pressing confirm a second time while the
            // click is being handled.
            poll->stop();
            dialog->findChild<QPushButton*>(QStringLiteral("calibration-confirm"))->click();
        });
        poll->start(20);
        button->click();
        // Without this the timer would live on as a child of the page and, if still running, could
        // answer a dialog opened later.
        poll->deleteLater();
    }
    // Clicks "取消校正" until the page has taken it (the panel is rebuilt as the vehicle reports).
    void cancel() {
        ASSERT_TRUE(waitUntil(
            [&] {
                // Checked before looking for the button, so that a cancel taken between two polls
                // isn't sent twice. The state is read again after the click, which ends the wait
                // at once if the click was handled synchronously.
                if (calibration().state().cancelRequested) return true;
                auto* button = shown<QPushButton>(*page, QStringLiteral("calibration-cancel"));
                if (button && button->isEnabled()) QTest::mouseClick(button, Qt::LeftButton);
                return calibration().state().cancelRequested;
            },
            5s));
    }
    // Slides the page's restart confirmation to its end with the mouse.
    void confirmRestart() {
        QDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] { return (dialog = page->window()->findChild<QDialog*>(QStringLiteral("parameter-maintenance-dialog"))); },
            3s));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        test::dragToTheEnd(dialog->findChild<SlideToConfirm*>());
    }
    // Filters the commands the vehicle has recorded, keeping their order. PREFLIGHT_CALIBRATION
    // both starts and cancels a calibration, so a run that is started and cancelled once counts as
    // two.
    std::vector<sim::ReceivedCommand> received(std::uint16_t command) {
        std::vector<sim::ReceivedCommand> out;
        for (const auto& c : rig.withVehicle(0, [](sim::Vehicle& v) { return v.received_commands(); })) {
            if (c.command == command) out.push_back(c);
        }
        return out;
    }
    SensorCalibrationBloc& calibration() { return *page->sensorCalibration(); }

    sim::Autopilot autopilot = sim::Autopilot::ardupilot;
    test::DarkTheme theme;
    FakeClock pageClock;
    MissionParamRig rig{systemClock(), 5};
    int link = 0;
    VehicleTarget target;
    std::shared_ptr<VehicleConfigBloc> setup;
    std::unique_ptr<VehicleConfigPage> page;
};

// Follows one run through three stages: cancelled by the operator but refused by the vehicle,
// ended by a restart, then replaced by a new run. The phase may become cancelled only at the
// second stage.
TEST_F(CalibrationCancelEndToEnd, AnAccelerometerCalibrationTheVehicleKeepsOpenIsShownOpenUntilTheRestart) {
    start(QStringLiteral("calibrate-accelerometer"));
    ASSERT_TRUE(waitUntil([&] { return shown<QPushButton>(*page, QStringLiteral("calibration-next")); }, 5s));
    cancel();

    // The vehicle answers UNSUPPORTED and goes on asking: the page says so and offers the restart.
    ASSERT_TRUE(waitUntil([&] { return shown<QLabel>(*page, QStringLiteral("calibration-cancel-refused")); }, 5s))
        << (shown<QLabel>(*page, QStringLiteral("calibration-phase"))
                ? shown<QLabel>(*page, QStringLiteral("calibration-phase"))->text().toStdString()
                : std::string("no phase"))
        << " failure " << (calibration().state().progress ? int(calibration().state().progress->failureReason) : -1)
        << " cancels sent " << received(mav::MavCmd::PREFLIGHT_CALIBRATION).size();
    pause(3500ms);  // longer than any wait for a cancel: still open, never "cancelled"
    ASSERT_TRUE(calibration().state().isRunning());
    EXPECT_NE(shown<QLabel>(*page, QStringLiteral("calibration-phase"))->text(), QStringLiteral("已取消校正。"));
    EXPECT_EQ(shown<QLabel>(*page, QStringLiteral("calibration-cancel-refused"))->text(), kCancelRefusedText);
    test::saveScreenshot(page->grab().toImage(), "calibration_cancel_refused_page.png");
    // A cancel must not reach the vehicle as a confirmed position. COMMAND_ACK carries that
    // answer, so a count of zero shows that no step was confirmed.
    const std::size_t asked = rig.withVehicle(0, [](sim::Vehicle& v) {
        return v.received_count(mav::CommandAck::kId);  // the page never answered a position
    });
    EXPECT_EQ(asked, 0u);

    // The restart ends it.
    auto* reboot = shown<QPushButton>(*page, QStringLiteral("calibration-reboot"));
    ASSERT_TRUE(reboot);
    QTest::mouseClick(reboot, Qt::LeftButton);
    confirmRestart();
    ASSERT_TRUE(waitUntil([&] { return !received(mav::MavCmd::PREFLIGHT_REBOOT_SHUTDOWN).empty(); }, 5s));
    ASSERT_TRUE(waitUntil([&] { return !calibration().state().isRunning(); }, 5s));
    EXPECT_EQ(calibration().state().progress->phase, CalibrationPhase::cancelled);
    // And once the vehicle is up again, a new calibration is taken.
    ASSERT_TRUE(waitUntil([&] { return !rig.withVehicle(0, [](sim::Vehicle& v) { return v.restarting(); }); }, 10s));
    // The finished run is dismissed first because start() needs the start button visible again.
    QTest::mouseClick(shown<QPushButton>(*page, QStringLiteral("calibration-dismiss")), Qt::LeftButton);
    start(QStringLiteral("calibrate-accelerometer"));
    ASSERT_TRUE(waitUntil([&] { return shown<QPushButton>(*page, QStringLiteral("calibration-next")); }, 5s));
}

TEST_F(CalibrationCancelEndToEnd, AfterACancelledCompassCalibrationTheVehiclesRestartWordIsShown) {
    VehicleConfigSectionSelected compass{VehicleConfigSection::sensors, std::nullopt, std::nullopt};
    compass.sensorsFocus = SensorsSection::compass;
    setup->add(compass);
    ASSERT_TRUE(waitUntil([&] { return shown<QPushButton>(*page, QStringLiteral("calibrate-compass")); }, 5s));
    rig.withVehicle(0, [](sim::Vehicle& v) {
        // Keep it turning long enough to be cancelled.
        v.set_calibration_behaviour(sim::CalibrationBehaviour{.step = std::chrono::seconds(5)});
        return 0;
    });
    start(QStringLiteral("calibrate-compass"));
    ASSERT_TRUE(waitUntil([&] { return shown<QPushButton>(*page, QStringLiteral("calibration-cancel")); }, 5s));
    cancel();
    // Progress is optional, so it is tested before isFinal() is asked. The wait takes any final
    // phase; the point of this test is what comes after.
    ASSERT_TRUE(waitUntil([&] { return calibration().state().progress && calibration().state().progress->isFinal(); }, 5s));

    // The pilot tries to arm: the vehicle refuses and says why; the page shows its words where
    // the next calibration starts.
    rig.withVehicle(0, [](sim::Vehicle& v) {
        // The arm command is built by hand and given straight to the vehicle, past the page and
        // the core; only the refusal travels back through them. 255 and 190 are usual ground
        // station ids, and param1 = 1 asks to arm, where 0 would disarm.
        mav::CommandLong arm;
        arm.target_system = 1;
        arm.target_component = 1;
        arm.command = mav::MavCmd::COMPONENT_ARM_DISARM;
        arm.param1 = 1;
        std::array<std::uint8_t, mav::kMaxPayloadSize> payload{};
        mav::encode_payload(arm, payload.data());
        mav::Frame frame;
        frame.msgid = mav::CommandLong::kId;
        frame.sysid = 255;
        frame.compid = 190;
        frame.payload = {payload.data(), mav::CommandLong::kMaxLength};
        v.receive(frame);
        return 0;
    });
    ASSERT_TRUE(waitUntil([&] { return shown<QLabel>(*page, QStringLiteral("calibration-reboot-text")); }, 5s));
    EXPECT_TRUE(shown<QLabel>(*page, QStringLiteral("calibration-reboot-text"))
                    ->text()
                    .contains(QStringLiteral("Arm: Compass calibrated requires reboot")));
    EXPECT_TRUE(shown<QPushButton>(*page, QStringLiteral("calibration-reboot-notice-button")));
    test::saveScreenshot(page->grab().toImage(), "calibration_compass_requires_reboot.png");
}

class Px4CalibrationCancelEndToEnd : public CalibrationCancelEndToEnd {
  protected:
    Px4CalibrationCancelEndToEnd() { autopilot = sim::Autopilot::px4; }
};

TEST_F(Px4CalibrationCancelEndToEnd, TheFirstRefusalOfTheCancelIsNotTakenForTheAnswer) {
    rig.withVehicle(0, [](sim::Vehicle& v) {
        v.set_calibration_behaviour(sim::CalibrationBehaviour{.step = std::chrono::seconds(2)});
        return 0;
    });
    start(QStringLiteral("calibrate-gyroscope"));
    ASSERT_TRUE(waitUntil([&] { return shown<QPushButton>(*page, QStringLiteral("calibration-cancel")); }, 5s));
    cancel();
    // TEMPORARILY_REJECTED first, ACCEPTED 130 ms later: cancelled, never shown as refused.
    bool refusedShown = false;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Latched on every poll: a refusal label seen once leaves the flag true even if it is
            // gone by the final event, whereas a single look at the end would miss it.
            refusedShown = refusedShown || shown<QLabel>(*page, QStringLiteral("calibration-cancel-refused"));
            return calibration().state().progress && calibration().state().progress->isFinal();
        },
        5s));
    EXPECT_FALSE(refusedShown);
    EXPECT_EQ(calibration().state().progress->phase, CalibrationPhase::cancelled);
    EXPECT_EQ(shown<QLabel>(*page, QStringLiteral("calibration-phase"))->text(), QStringLiteral("已取消校正。"));
    // A third command would mean that the temporary refusal caused the cancel to be sent again.
    EXPECT_EQ(received(mav::MavCmd::PREFLIGHT_CALIBRATION).size(), 2u);  // the start and one cancel
}

}  // namespace
}  // namespace kestrix::e2e
