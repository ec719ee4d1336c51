/*
 * Runs the whole setup page with its sensors section over fake repositories, clicks its rows and
 * buttons, and checks what is shown and what the two blocs hold. The config bloc carries the
 * parameters and the chosen section, the calibration bloc the run and the factory reset. The page
 * ties them together by locking itself while a run is open. A test calls open() before anything
 * else, since the page does not exist until then.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "fake_sensor_calibration.h"
#include "fake_vehicle_parameters.h"
#include "screenshot_support.h"
#include "vehicle_setup/controls/config_field.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/page/setup_section_view.h"
#include "vehicle_setup/page/vehicle_config_page.h"
#include "vehicle_setup/sensors/sensor_calibration_bloc.h"

namespace kestrix {
namespace {

using test::pump;

// The setup page with its sensors section, against fake parameters and calibrations.
class SensorsPageTest : public ::testing::Test {
  protected:
    // Shows the page first and sends the parameters afterwards as one complete snapshot, with a
    // pump() after each so that both are handled. A second call overwrites page without deleting
    // it, so the caller deletes the old one before.
    void open(AutopilotKind kind, ParameterValues values) {
        repo = std::make_shared<test::FakeVehicleParameters>();
        repo->identity.systemId = 1;
        repo->identity.autopilot = kind;
        repo->identity.vehicleType = 2;
        const VehicleTarget target{1, 1, kind, {}};
        auto bloc = std::make_shared<VehicleConfigBloc>(target, false, std::make_shared<SyncVehicleParameters>(repo),
                                                        std::make_shared<GetVehicleIdentity>(repo),
                                                        std::make_shared<WriteVehicleParameter>(repo));
        page = new VehicleConfigPage(std::move(bloc));
        sensors = std::make_shared<SensorCalibrationBloc>(calibration, target);
        page->setCalibrationHolders(sensors, nullptr);
        page->resize(1280, 800);
        page->show();
        pump();
        repo->snapshots.add(ParameterSet(std::move(values), {}, 1, 1, ParameterSyncStatus::complete));
        pump();
    }
    // The page has no parent, so it is deleted here, while the calibration bloc and the theme
    // still exist. If page is already null, delete does nothing.
    void TearDown() override { delete page; }
    // Null when there is no such button, which the tests also use to check that a row is absent.
    QPushButton* row(const QString& name) { return page->findChild<QPushButton*>(name); }
    // Empty when the page shows another kind of view.
    QStringList shownKeys() {
        auto* view = qobject_cast<SetupSectionView*>(page->sectionView());
        return view ? view->shownKeys() : QStringList();
    }

    test::DarkTheme theme;
    std::shared_ptr<test::FakeVehicleParameters> repo;
    std::shared_ptr<test::FakeCalibrationRepository> calibration = std::make_shared<test::FakeCalibrationRepository>();
    std::shared_ptr<SensorCalibrationBloc> sensors;
    QPointer<VehicleConfigPage> page;
};

TEST_F(SensorsPageTest, Px4SensorsOpenWithOneSubItemPerPanel) {
    open(AutopilotKind::px4, {{"SYS_AUTOSTART", 4001}, {"CAL_GYRO0_ID", 1}, {"CAL_ACC0_ID", 1}, {"CAL_MAG0_ID", 0},
                              {"SENS_BOARD_ROT", 0}, {"CAL_MAG1_ID", 9}, {"CAL_MAG1_ROT", 0}});
    row("side-Sensors")->click();
    pump();
    EXPECT_EQ(page->bloc()->state().section, VehicleConfigSection::sensors);
    EXPECT_EQ(shownKeys(), (QStringList{"sensors-compass", "sensors-gyroscope", "sensors-accelerometer",
                                        "sensors-levelHorizon", "sensors-orientations"}));
    for (const char* label : {"Compass", "Gyroscope", "Accelerometer", "Level Horizon", "Orientations"})
        EXPECT_TRUE(row(QStringLiteral("sub-") + label)) << label;
    EXPECT_EQ(page->findChild<QLabel*>("sectionDescription")->text(),
              "Configure and calibrate gyroscope, accelerometer, magnetometer, and airspeed sensors.");
    test::saveScreenshot(page->grab().toImage(), "sensors_page_px4.png");

    row("sub-Orientations")->click();
    pump();
    EXPECT_EQ(page->bloc()->state().sensorsFocus, SensorsSection::orientations);
    // A sub-item narrows the view to its own panel.
    EXPECT_EQ(shownKeys(), QStringList{"sensors-orientations"});
    EXPECT_FALSE(row("side-Sensors")->isChecked());  // the sub-item is the selected row
    test::saveScreenshot(page->grab().toImage(), "sensors_page_px4_orientations.png");
}

TEST_F(SensorsPageTest, ArduPilotSensorsHaveNoSubItemsAndTheRunLocksThePage) {
    open(AutopilotKind::arduPilot,
         {{"SYSID_THISMAV", 1}, {"FS_THR_ENABLE", 1}, {"INS_ACCOFFS_X", 0.1}, {"INS_ACCOFFS_Y", 0},
          {"INS_ACCOFFS_Z", 0}, {"AHRS_ORIENTATION", 0}, {"COMPASS_DEV_ID", 97539}, {"COMPASS_USE", 1},
          {"COMPASS_EXTERNAL", 1}, {"COMPASS_ORIENT", 0}, {"COMPASS_PRIMARY", 0}, {"COMPASS_OFS_X", 0},
          {"COMPASS_OFS_Y", 0}, {"COMPASS_OFS_Z", 0}});
    row("side-Sensors")->click();
    pump();
    EXPECT_FALSE(row("sub-Accelerometer"));
    // FS_THR_ENABLE gives the vehicle with seven sections, compassMot among them.
    EXPECT_EQ(shownKeys().size(), 7);
    EXPECT_EQ(page->findChild<QLabel*>("sectionDescription")->text(),
              "Configure and calibrate compass, accelerometer, and other onboard sensors.");
    test::saveScreenshot(page->grab().toImage(), "sensors_page_ardupilot.png");

    // The start goes straight to the bloc, past the button and its question, so no dialog opens
    // here.
    sensors->add(SensorCalibrationStartRequested{CalibrationType::accel});
    pump();
    EXPECT_TRUE(page->calibrationLocked());
    EXPECT_TRUE(page->bloc()->state().calibrating);
    test::saveScreenshot(page->grab().toImage(), "sensors_page_ardupilot_locked.png");
    // The vehicle goes silent: the run ends here and lets go of the page.
    page->setVehicleOffline(true);
    pump();
    // Going offline reaches the calibration bloc through the page: the run ends as linkLost and
    // the lock opens without a word from the vehicle.
    EXPECT_FALSE(page->calibrationLocked());
    EXPECT_EQ(sensors->state().progress->failureReason, CalibrationFailureReason::linkLost);
    test::saveScreenshot(page->grab().toImage(), "sensors_page_ardupilot_link_lost.png");
}

// The page makes its section view anew when the zoom changes; a question open over the old one
// goes with it, and nothing of the old one is touched after it went (run this under ASan).
TEST_F(SensorsPageTest, AResizeWithACalibrationQuestionOpenClosesTheQuestion) {
    // One question per entry: button is the object name of what opens it, dialog the end of its
    // class name. subItem is a row to click first, or null if the button is already on the view
    // that the sensors row opens.
    struct Case {
        AutopilotKind kind;
        ParameterValues values;
        const char* subItem;
        const char* button;
        const char* dialog;
    };
    const Case cases[] = {
        {AutopilotKind::arduPilot,
         {{"SYSID_THISMAV", 1}, {"FS_THR_ENABLE", 1}, {"INS_ACCOFFS_X", 0.1}, {"INS_ACCOFFS_Y", 0},
          {"INS_ACCOFFS_Z", 0}, {"AHRS_ORIENTATION", 0}},
         nullptr, "calibrate-accelerometer", "CalibrationConfirmDialog"},
        {AutopilotKind::px4,
         {{"SYS_AUTOSTART", 4001}, {"CAL_GYRO0_ID", 1}, {"CAL_ACC0_ID", 1}, {"CAL_MAG0_ID", 0},
          {"SENS_BOARD_ROT", 0}},
         "sub-Orientations", "factory-reset", "FactoryResetDialog"},
    };
    for (const Case& c : cases) {
        // Null in the first round, when nothing is open yet. After that the old page has to go
        // before open() replaces the blocs it was built on.
        delete page;
        open(c.kind, c.values);
        row("side-Sensors")->click();
        pump();
        if (c.subItem) {
            row(c.subItem)->click();
            pump();
        }
        // Turns null by itself when the view is destroyed, which is how the test sees it go.
        QPointer<QWidget> oldView = page->sectionView();
        auto* pressed = page->findChild<QPushButton*>(c.button);
        ASSERT_NE(pressed, nullptr) << c.button;
        ASSERT_TRUE(pressed->isEnabled()) << c.button;
        bool questionSeen = false;
        // Queued before the click, because the click does not return while the question is open;
        // the timer fires inside the dialog's event loop. The locals it captures are still alive
        // then.
        QTimer::singleShot(0, page, [&] {
            // className() carries the namespace, so only the end of the name is compared.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (QString::fromLatin1(w->metaObject()->className()).endsWith(c.dialog) && w->isVisible())
                    questionSeen = true;
            // Going from 1280 to 900 px changes the zoom and so replaces the view under the open
            // question.
            page->resize(900, 700);
            // Should the question outlive its view, it is closed here rather than hang the test.
            QTimer::singleShot(50, page, [] {
                // The timer is tied to page, so this does not run if page is deleted before the 50
                // ms are over.
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
            });
        });
        QTest::mouseClick(pressed, Qt::LeftButton);
        pump();
        EXPECT_TRUE(questionSeen) << c.dialog;
        EXPECT_TRUE(oldView.isNull()) << c.dialog;
        // A question closed this way must not count as a yes: no run has started and no reset is
        // under way.
        EXPECT_EQ(sensors->state().progress, std::nullopt) << c.dialog;
        EXPECT_EQ(sensors->state().factoryReset, FactoryResetStatus::idle) << c.dialog;
        EXPECT_DOUBLE_EQ(page->zoom(), ConfigTheme::zoomFor(900));
        // The new view has the button again, so the question can be asked anew.
        EXPECT_NE(page->findChild<QPushButton*>(c.button), nullptr) << c.dialog;
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<QDialog*>(w) && w->isVisible()) << w->metaObject()->className();
    }
}

}  // namespace
}  // namespace kestrix
