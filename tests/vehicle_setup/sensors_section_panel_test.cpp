/*
 * Drives the sensor calibration panels through a fake calibration repository and checks what they
 * show and what they send. The fixture starts a vehicle, then a calibration bloc for its target,
 * and builds panels on both, with the two confirmation dialogs replaced by recorders. Clicks
 * travel from a panel through a bloc to the fake, and progress comes back through the fake's
 * update stream; pump() lets queued events through before the checks. Panels open together share
 * the same blocs, so a run started in one shows as a lock in the others. The last test calls the
 * wording functions without widgets.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "fake_sensor_calibration.h"
#include "screenshot_support.h"
#include "vehicle_config_fixture.h"
#include "vehicle_setup/sensors/compass_priority_field.h"
#include "vehicle_setup/sensors/sensors_panel_texts.h"
#include "vehicle_setup/sensors/sensors_section_panel.h"

namespace kestrix {
namespace {

using test::pump;
using S = SensorsSection;

// Gyroscope id 1 but accelerometer id 0 leaves one of level horizon's two prerequisites open, so
// that section stays locked in the first test.
const ParameterValues kPx4 = {{"SYS_HAS_MAG", 1},   {"CAL_MAG0_ID", 0},     {"CAL_GYRO0_ID", 1},
                              {"CAL_ACC0_ID", 0},   {"SENS_BOARD_ROT", 0},  {"CAL_MAG0_ROT", -1},
                              {"CAL_MAG1_ID", 456}, {"CAL_MAG1_ROT", 2}};

// Two compasses: 658953 is internal and already in the first priority slot, 97539 is external and
// in no slot. That is why the second one's priority first reads "Not Set" in the settings test.
const ParameterValues kCopter = {{"FS_THR_ENABLE", 1},    {"INS_ACCOFFS_X", 0.02},  {"INS_ACCOFFS_Y", -0.01},
                                 {"INS_ACCOFFS_Z", 0.1},  {"AHRS_ORIENTATION", 0},  {"COMPASS_PRIMARY", 0},
                                 {"COMPASS_DEV_ID", 658953}, {"COMPASS_USE", 1},    {"COMPASS_EXTERNAL", 0},
                                 {"COMPASS_OFS_X", 12},   {"COMPASS_OFS_Y", -3},    {"COMPASS_OFS_Z", 40},
                                 {"COMPASS_DEV_ID2", 97539}, {"COMPASS_USE2", 1},   {"COMPASS_EXTERN2", 1},
                                 {"COMPASS_ORIENT2", 0},  {"COMPASS_OFS2_X", 5},    {"COMPASS_OFS2_Y", 6},
                                 {"COMPASS_OFS2_Z", 7},   {"COMPASS_PRIO1_ID", 658953}, {"COMPASS_PRIO2_ID", 0},
                                 {"COMPASS_PRIO3_ID", 0}};

class SensorsSectionPanelTest : public test::VehicleConfigFixture {
  protected:
    // start() has to come first, because the calibration bloc takes its target from the vehicle
    // bloc's state. The watch event must be handled before run() publishes progress. A second
    // begin() destroys the previous calibration bloc, so panels built on it must be gone by then.
    void begin(AutopilotKind kind, ParameterValues values) {
        start(kind, std::move(values));
        calibration = std::make_unique<SensorCalibrationBloc>(repo2, bloc->state().target);
        calibration->add(SensorCalibrationWatchStarted{});
        pump();
    }
    // The panel gets raw pointers to both blocs and callbacks that capture the fixture, so it must
    // not outlive them. Tests hold it in a local, which is destroyed before the fixture.
    std::unique_ptr<SensorsSectionPanel> panel(S section) {
        auto p = std::make_unique<SensorsSectionPanel>(bloc.get(), calibration.get(), section);
        // Records the question and returns at once. Unless the test has set an answer, it agrees
        // to the type asked about; with one, such as accelSimple, the panel is handed that type
        // instead.
        p->confirmCalibration = [this](QWidget*, bool offerSimple, const QString& body, const QString& title,
                                       CalibrationType type) -> std::optional<CalibrationType> {
            asked.push_back({offerSimple, body, title, type});
            return answer.value_or(type);
        };
        p->confirmFactoryReset = [this](QWidget*, int systemId) {
            resetAskedFor = systemId;
            return true;
        };
        p->resize(560, 360);
        p->show();
        pump();
        return p;
    }
    // The content a panel replaced goes on a later turn: only what is shown counts.
    template <typename W>
    static W* shown(QWidget& p, const QString& key) {
        // isVisible() also needs the parents to be shown, so a match inside hidden content is
        // passed over and the first visible one wins. Null means nothing visible has that name, so
        // button() is for buttons the test expects on screen.
        for (auto* w : p.findChildren<W*>(key))
            if (w->isVisible()) return w;
        return nullptr;
    }
    static QPushButton* button(QWidget& p, const QString& key) { return shown<QPushButton>(p, key); }
    static QString note(QWidget& p, const QString& key = QStringLiteral("calibration-note")) {
        auto* label = shown<QLabel>(p, key);
        return label ? label->text() : QString();
    }
    // The request id is the same in each call, so running and cancelled are phases of one run.
    void run(CalibrationPhase phase, CalibrationType type) {
        CalibrationProgress p;
        p.requestId = 41;
        p.type = type;
        p.phase = phase;
        repo2->updates.add(p);
        pump();
    }

    struct Asked {
        bool offerSimple;
        QString body;
        QString title;
        CalibrationType type;
    };
    test::DarkTheme theme;
    std::shared_ptr<test::FakeCalibrationRepository> repo2 = std::make_shared<test::FakeCalibrationRepository>();
    std::unique_ptr<SensorCalibrationBloc> calibration;
    std::vector<Asked> asked;
    std::optional<CalibrationType> answer;
    // Empty until the reset confirmation is called, so comparing it with 1 also proves that the
    // question was asked.
    std::optional<int> resetAskedFor;
};

TEST_F(SensorsSectionPanelTest, Px4StartsAfterTheConfirmationAndBlocksTheOthersWhileRunning) {
    begin(AutopilotKind::px4, kPx4);
    auto compass = panel(S::compass);
    auto level = panel(S::levelHorizon);
    auto orientations = panel(S::orientations);
    test::saveScreenshot(compass->grab().toImage(), "sensors_px4_compass.png");
    test::saveScreenshot(orientations->grab().toImage(), "sensors_px4_orientations.png");
    // Level horizon waits for gyroscope and accelerometer.
    EXPECT_FALSE(button(*level, "calibrate-levelHorizon")->isEnabled());
    EXPECT_EQ(note(*level), "需要先完成加速度計與陀螺儀校正。");
    EXPECT_TRUE(shown<QWidget>(*level, "calibration-state"));
    QStringList rows;
    for (auto* label : orientations->findChildren<QLabel*>()) rows << label->text();
    EXPECT_TRUE(rows.contains("Mag 1 Orientation"));
    EXPECT_TRUE(rows.contains("改變 Autopilot Orientation 後要重新開機飛控才會生效。"));

    // The question comes first, and the type it returns is what reaches the repository: one
    // question, one start, both for the compass.
    button(*compass, "calibrate-compass")->click();
    pump();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0].offerSimple);
    EXPECT_EQ(asked[0].title, "Calibrate Compass（載具 #1）");
    EXPECT_EQ(asked[0].type, CalibrationType::compass);
    EXPECT_EQ(repo2->starts, std::vector{CalibrationType::compass});
    run(CalibrationPhase::running, CalibrationType::compass);
    EXPECT_TRUE(shown<QWidget>(*compass, "calibration-run"));
    test::saveScreenshot(compass->grab().toImage(), "sensors_px4_compass_running.png");

    // Built while the compass run is already going, so it has to take the lock from the current
    // state; the level and orientation panels existed before and learn of it by a state change.
    auto gyro = panel(S::gyroscope);
    EXPECT_FALSE(button(*gyro, "calibrate-gyroscope")->isEnabled());
    EXPECT_EQ(note(*gyro), "另一項校正進行中。");
    EXPECT_EQ(note(*level), "需要先完成加速度計與陀螺儀校正。");  // the prerequisite comes first
    EXPECT_FALSE(button(*orientations, "factory-reset")->isEnabled());
    EXPECT_EQ(note(*orientations, "factory-reset-status"), "另一項校正進行中。");

    // Cancelling only sends the request. The run ends when the cancelled phase arrives, which
    // frees the gyroscope at once, while the compass panel must be dismissed before its own button
    // is back.
    button(*compass, "calibration-cancel")->click();
    pump();
    EXPECT_EQ(repo2->cancels, 1);
    run(CalibrationPhase::cancelled, CalibrationType::compass);
    EXPECT_TRUE(button(*gyro, "calibrate-gyroscope")->isEnabled());
    button(*compass, "calibration-dismiss")->click();
    pump();
    EXPECT_FALSE(calibration->state().progress);
    EXPECT_TRUE(button(*compass, "calibrate-compass")->isEnabled());
}

TEST_F(SensorsSectionPanelTest, ArmedPendingEditsAndAFailedSimpleStart) {
    begin(AutopilotKind::arduPilot, kCopter);
    auto accel = panel(S::accelerometer);
    auto gyro = panel(S::gyroscope);
    test::saveScreenshot(accel->grab().toImage(), "sensors_ardupilot_accelerometer.png");
    EXPECT_FALSE(shown<QWidget>(*gyro, "calibration-state"));  // ArduPilot does not tell

    // The failure has to be in place before the click starts the calibration. It must show on the
    // accelerometer panel alone and leave its button usable for another try.
    repo2->startFailure = Failure::unsupported("no calibration");
    answer = CalibrationType::accelSimple;
    button(*accel, "calibrate-accelerometer")->click();
    pump();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].offerSimple);
    EXPECT_TRUE(asked[0].body.contains("Simple accelerometer calibration is less precise"));
    EXPECT_EQ(note(*accel), "目前的核心版本不支援感測器校正，或飛控沒有這項校正。");
    EXPECT_TRUE(button(*accel, "calibrate-accelerometer")->isEnabled());
    EXPECT_EQ(note(*gyro), "");

    bloc->add(VehicleConfigParameterEdited{"AHRS_ORIENTATION", 2});
    pump();
    EXPECT_EQ(note(*gyro), "有尚未套用的參數變更，請先套用或放棄。");
    EXPECT_FALSE(button(*gyro, "calibrate-gyroscope")->isEnabled());
    // Discarding comes before arming, so the pending-edit lock is lifted and the armed reason is
    // the one left to show.
    bloc->add(VehicleConfigEditsDiscarded{});
    bloc->add(VehicleConfigArmedChanged{true});
    pump();
    EXPECT_EQ(note(*gyro), "載具已解鎖，無法校正。");
    EXPECT_FALSE(button(*gyro, "calibrate-gyroscope")->isEnabled());
}

TEST_F(SensorsSectionPanelTest, FactoryResetSendsOnceConfirmedAndSaysHowItWent) {
    begin(AutopilotKind::px4, kPx4);
    auto orientations = panel(S::orientations);
    EXPECT_EQ(note(*orientations, "factory-reset-status"), "感測器校正參數恢復為出廠值。");
    button(*orientations, "factory-reset")->click();
    pump();
    EXPECT_EQ(resetAskedFor, 1);
    EXPECT_EQ(repo2->resets, 1);
    EXPECT_EQ(note(*orientations, "factory-reset-status"), "送出中…");
    // The reset is still unanswered here. Arming is a lock reason too, but the status must keep
    // saying that the request is on its way.
    bloc->add(VehicleConfigArmedChanged{true});
    pump();
    EXPECT_EQ(note(*orientations, "factory-reset-status"), "送出中…");
    EXPECT_FALSE(button(*orientations, "factory-reset")->isEnabled());
    // The outcome must be set before answerReset() delivers it. The failure's own message follows
    // the fixed text, even though the vehicle is still armed.
    repo2->resetOutcome = std::unexpected(Failure::timeout("no answer to the factory reset"));
    repo2->answerReset();
    pump();
    EXPECT_EQ(note(*orientations, "factory-reset-status"), "重設失敗：no answer to the factory reset");
}

TEST_F(SensorsSectionPanelTest, ArduPilotCompassSettingsAndPriority) {
    begin(AutopilotKind::arduPilot, kCopter);
    auto settings = panel(S::sensorSettings);
    settings->resize(560, 480);
    pump();
    test::saveScreenshot(settings->grab().toImage(), "sensors_ardupilot_settings.png");
    QStringList headings;
    for (auto* label : settings->findChildren<QLabel*>("compass-heading")) headings << label->text();
    EXPECT_EQ(headings, (QStringList{"Compass 1 (primary, internal)", "Compass 2 (secondary, external)"}));
    auto* priority = settings->findChild<CompassPriorityField*>();
    ASSERT_TRUE(priority);  // only compass 2: the primary has no use box and so no priority
    EXPECT_EQ(priority->combo()->currentText(), "Not Set");
    EXPECT_EQ(priority->combo()->toolTip(), "COMPASS_PRIO1_ID / COMPASS_PRIO2_ID / COMPASS_PRIO3_ID");
    priority->combo()->setCurrentIndex(0);
    // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the user, so
    // the test emits it itself.
    emit priority->combo()->activated(0);
    pump();
    // Priority 1 puts compass 2's id, 97539, over the 658953 in the first slot, as a pending edit.
    EXPECT_EQ(bloc->state().pending.value("COMPASS_PRIO1_ID"), 97539.0);
    // Looked up again because the edit may have replaced the field that the earlier pointer names.
    auto* after = shown<CompassPriorityField>(*settings, {});
    ASSERT_TRUE(after);
    EXPECT_EQ(after->combo()->currentText(), "Priority 1");

    // The panel must go first: begin() replaces the calibration bloc to which it holds a raw
    // pointer.
    settings.reset();
    begin(AutopilotKind::arduPilot, {{"THR_FAILSAFE", 1}});
    auto bare = panel(S::sensorSettings);
    EXPECT_EQ(note(*bare, "no-compass"), "沒有偵測到羅盤。");
    auto pressure = panel(S::pressure);
    EXPECT_EQ(button(*pressure, "calibrate-pressure")->text(), "Calibrate Baro/Airspeed");
}

TEST(SensorsPanelTexts, TitlesHelpAndCompassLabels) {
    const SensorsConfig px4 = Px4SensorsConfig{};
    ArduPilotSensorsConfig sub;
    sub.vehicle = ArduPilotSensorsVehicle::sub;
    EXPECT_EQ(sensorsButtonLabel(S::gyroscope, px4), "Calibrate Gyroscope");
    EXPECT_EQ(sensorsButtonLabel(S::gyroscope, SensorsConfig{sub}), "Calibrate Gyro");
    EXPECT_EQ(sensorsSectionTitle(S::pressure, SensorsConfig{sub}), "Pressure");
    EXPECT_TRUE(sensorsHelpText(S::pressure, SensorsConfig{sub}).contains("set the depth to zero"));
    EXPECT_TRUE(sensorsHelpText(S::pressure, px4).contains("set the altitude to zero"));
    ArduPilotCompass compass;
    compass.number = 2;
    compass.external = true;
    EXPECT_EQ(compassLabel(compass), "Compass 2 (external)");
    // external is optional: once unset, the label drops the bracketed word instead of claiming
    // that the compass is internal.
    compass.external.reset();
    EXPECT_EQ(compassLabel(compass), "Compass 2");
}

}  // namespace
}  // namespace kestrix
