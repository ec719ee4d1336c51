/*
 * Drives the ESC calibration and configuration panels against a real bloc that sits on a fake
 * parameter repository. The fixture starts the bloc and feeds it one parameter snapshot; panels
 * draw from the bloc's state and turn clicks and edits into events. Writes stop in the fake until
 * the test answers them, which exposes the states in between. Queued work runs only when pumped,
 * so checks on bloc state follow a pump. Several steps also save screenshots.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "core/slide_to_confirm.h"
#include "fake_vehicle_parameters.h"
#include "screenshot_support.h"
#include "vehicle_setup/controls/config_choice_field.h"
#include "vehicle_setup/controls/config_number_field.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/esc/esc_calibration_panel.h"
#include "vehicle_setup/esc/esc_configuration_panel.h"
#include "vehicle_setup/esc/field_value_row.h"
#include "widget_test_support.h"

namespace kestrix {
namespace {

using test::pump;

const QString kCal = QStringLiteral("ESC_CALIBRATION");

// start must run before a panel is made, since bloc is null until then.
class EscPanelsTest : public ::testing::Test {
  protected:
    // Builds a fresh repository and bloc, so a test may call it again for its next case. The
    // started event is pumped before the snapshot is added, which gives the bloc its turn to open
    // the parameter stream first. Without calibration, the parameter is absent from both the
    // values and the types, which is not the same as having the value 0.
    void start(double pwmType, double calibration, bool withCalibration = true) {
        repo = std::make_shared<test::FakeVehicleParameters>();
        bloc = std::make_unique<VehicleConfigBloc>(VehicleTarget{1, 1, AutopilotKind::arduPilot, {}}, false,
                                                   std::make_shared<SyncVehicleParameters>(repo),
                                                   std::make_shared<GetVehicleIdentity>(repo),
                                                   std::make_shared<WriteVehicleParameter>(repo));
        bloc->add(VehicleConfigStarted{});
        pump();
        ParameterValues values{{"MOT_PWM_TYPE", pwmType}, {"MOT_PWM_MIN", 1000}, {"MOT_PWM_MAX", 2000},
                               {"MOT_SPIN_ARM", 0.1},     {"MOT_SPIN_MIN", 0.15}, {"MOT_SPIN_MAX", 0.95}};
        QHash<QString, ParameterType> types{{"MOT_PWM_TYPE", ParameterType::int8}};
        if (withCalibration) {
            values.set(kCal, calibration);
            types.insert(kCal, ParameterType::int8);
        }
        repo->snapshots.add(ParameterSet(values, types, values.size(), values.size(), ParameterSyncStatus::complete));
        pump();
    }
    // The host owns the returned panel and deletes it. The window is exposed first because the
    // clicks, focus checks and screenshots that follow need it on screen.
    EscCalibrationPanel* calibrationPanel() {
        auto* panel = new EscCalibrationPanel(bloc.get(), &host);
        panel->move(0, 0);
        panel->resize(640, 330);
        host.resize(640, 330);
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        return panel;
    }
    void slide(EscCalibrationDialog* dialog, double fraction) {
        test::slideBy(dialog->slider(), fraction);
        pump();
    }
    // The dialog must open without blocking, because the click has to return before dialog() is
    // read. A failure here is not fatal: gtest's ASSERT macros cannot be used in a function that
    // returns a value. The result may therefore be null and callers assert it themselves.
    EscCalibrationDialog* openDialog(EscCalibrationPanel* panel) {
        QTest::mouseClick(panel->body()->calibrateButton(), Qt::LeftButton);
        pump();
        EscCalibrationDialog* dialog = panel->dialog();
        EXPECT_TRUE(dialog);
        if (dialog) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        }
        return dialog;
    }

    // Members are destroyed in reverse order, so host and the panels it owns go first, while the
    // bloc they point to still exists. Keep host after bloc.
    test::DarkTheme theme;
    std::shared_ptr<test::FakeVehicleParameters> repo;
    std::unique_ptr<VehicleConfigBloc> bloc;
    QWidget host;
};

TEST_F(EscPanelsTest, ScheduleOnlyAfterAFullSlideThenCancelAtOnce) {
    start(0, 0);
    auto* panel = calibrationPanel();
    EscCalibrationBody* body = panel->body();
    EXPECT_EQ(body->calibrateButton()->text(), QStringLiteral("開始校準"));
    EXPECT_TRUE(body->calibrateButton()->isEnabled());
    EXPECT_FALSE(body->scheduledNoteShown());
    EXPECT_FALSE(body->digitalNoteShown());
    test::saveScreenshot(host.grab().toImage(), "esc_calibration_panel.png");

    // Cancelled, and released short of the end: nothing is written.
    EscCalibrationDialog* dialog = openDialog(panel);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("ESC 校準"));
    // Focus starts on Cancel, so a stray key press does not go to the slider.
    EXPECT_TRUE(dialog->cancelButton()->hasFocus());
    test::saveScreenshot(dialog->grab().toImage(), "esc_calibration_dialog.png");
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    pump();
    EXPECT_FALSE(panel->dialog());
    dialog = openDialog(panel);
    ASSERT_TRUE(dialog);
    // Stopping at 80 percent leaves the dialog open and sends nothing; the slide has to reach the
    // end.
    slide(dialog, 0.8);
    EXPECT_TRUE(panel->dialog());
    dialog->reject();
    pump();
    EXPECT_TRUE(repo->writes.empty());

    dialog = openDialog(panel);
    ASSERT_TRUE(dialog);
    slide(dialog, 1.0);
    pump();
    EXPECT_FALSE(panel->dialog());
    ASSERT_EQ(repo->writes.size(), 1u);
    EXPECT_EQ(repo->writes[0].name, kCal);
    EXPECT_EQ(repo->writes[0].value, 3);
    // Calibration is written straight away and does not join the pending edits that wait to be
    // applied together.
    EXPECT_TRUE(bloc->state().pending.isEmpty());
    // While the write is on its way the button waits.
    EXPECT_FALSE(body->calibrateButton()->isEnabled());
    // The note appears only once the vehicle has echoed 3, not when the write is sent. answer()
    // pumps by itself, so the checks can follow directly.
    repo->answer(3);
    EXPECT_TRUE(body->scheduledNoteShown());
    EXPECT_EQ(body->calibrateButton()->text(), QStringLiteral("取消校準"));
    EXPECT_TRUE(body->calibrateButton()->isEnabled());
    test::saveScreenshot(host.grab().toImage(), "esc_calibration_scheduled.png");

    // Cancelling needs no dialog and no slide: one click writes 0.
    QTest::mouseClick(body->calibrateButton(), Qt::LeftButton);
    pump();
    EXPECT_FALSE(panel->dialog());
    ASSERT_EQ(repo->writes.size(), 2u);
    EXPECT_EQ(repo->writes[1].value, 0);
    repo->answer(0);
    EXPECT_FALSE(body->scheduledNoteShown());
    EXPECT_EQ(body->calibrateButton()->text(), QStringLiteral("開始校準"));
}

TEST_F(EscPanelsTest, WhenTheButtonIsOffered) {
    struct Case {
        const char* what;
        double pwmType;
        double calibration;
        bool armed;
        bool enabled;
        bool digitalNote;
    };
    // A digital output type blocks starting a calibration but not cancelling one: type 6 is
    // disabled with calibration 0 and enabled with 3. Being armed blocks both.
    for (const Case& c : {Case{"PWMRange", 8, 0, false, true, false},
                          Case{"DShot600", 6, 0, false, false, true},
                          // A scheduled calibration can always be cancelled while editing is allowed.
                          Case{"DShot600 scheduled", 6, 3, false, true, true},
                          Case{"armed", 0, 0, true, false, false},
                          Case{"armed and scheduled", 0, 3, true, false, false}}) {
        SCOPED_TRACE(c.what);
        start(c.pwmType, c.calibration);
        if (c.armed) bloc->add(VehicleConfigArmedChanged{true});
        pump();
        // The panel is local to the loop body, so it is gone before the next start() replaces the
        // bloc it points to.
        EscCalibrationPanel panel(bloc.get());
        EXPECT_EQ(panel.body()->calibrateButton()->isEnabled(), c.enabled);
        EXPECT_EQ(panel.body()->digitalNoteShown(), c.digitalNote);
        // Only the unarmed DShot600 case with a scheduled calibration gets here, so the picture is
        // taken once. The panel is a local object that the host borrows for the grab and hands
        // back afterwards.
        if (c.calibration == 3 && !c.armed) {
            host.resize(640, 330);
            panel.setParent(&host);
            panel.resize(640, 330);
            host.show();
            test::saveScreenshot(host.grab().toImage(), "esc_calibration_dshot_scheduled.png");
            panel.setParent(nullptr);
        }
    }
}

TEST_F(EscPanelsTest, LoadingAndCalibratingDisableTheButton) {
    start(0, 0);
    EscCalibrationPanel panel(bloc.get());
    bloc->add(VehicleConfigCalibrationChanged{true});
    pump();
    EXPECT_FALSE(panel.body()->calibrateButton()->isEnabled());
    bloc->add(VehicleConfigCalibrationChanged{false});
    pump();
    EXPECT_TRUE(panel.body()->calibrateButton()->isEnabled());
    // No new snapshot follows the request, so the bloc stays in its loading state and the button
    // stays disabled.
    bloc->add(VehicleConfigRefreshRequested{});
    pump();
    EXPECT_FALSE(panel.body()->calibrateButton()->isEnabled());
}

TEST_F(EscPanelsTest, TheBodySwitchesToTheOriginalEnglish) {
    start(0, 0);
    auto* panel = calibrationPanel();
    EscCalibrationBody* body = panel->body();
    EXPECT_EQ(body->warningText(), QStringLiteral("警告：校準前請先拆除螺旋槳！"));
    EXPECT_EQ(body->modeToggle()->text(), QStringLiteral("顯示原文"));
    EXPECT_TRUE(body->stepsText().startsWith(QStringLiteral("按下「開始校準」後，依序操作：\n- 拔掉 USB")));
    // No pump is needed before the checks, because the language is switched inside the widget and
    // not through the bloc.
    QTest::mouseClick(body->modeToggle(), Qt::LeftButton);
    EXPECT_EQ(body->warningText(), QStringLiteral("WARNING: Remove props prior to calibration!"));
    EXPECT_EQ(body->modeToggle()->text(), QStringLiteral("顯示中文"));
    EXPECT_EQ(body->stepsText().split('\n').size(), 9);
    EXPECT_TRUE(body->stepsText().endsWith(QStringLiteral("- Disconnect the battery and power up again normally")));
    test::saveScreenshot(host.grab().toImage(), "esc_calibration_english.png");
    // A new state keeps the body's mode.
    bloc->add(VehicleConfigParameterEdited{"MOT_PWM_MIN", 1100});
    pump();
    EXPECT_TRUE(body->englishMode());
}

TEST_F(EscPanelsTest, NoCalibrationParameterShowsNothing) {
    start(0, 0, false);
    EscCalibrationPanel panel(bloc.get());
    EXPECT_TRUE(panel.isHidden());
}

TEST_F(EscPanelsTest, ConfigurationRowsEditAsPendingChanges) {
    start(0, 0);
    auto* panel = new EscConfigurationPanel(bloc.get(), &host);
    host.resize(440, 300);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QStringList labels;
    for (auto* row : panel->rows()) labels << row->labelText();
    EXPECT_EQ(labels, (QStringList{"Output type", "Output PWM min", "Output PWM max", "Spin when armed",
                                   "Spin minimum", "Spin maximum"}));
    EXPECT_TRUE(panel->findChild<QLabel*>(QStringLiteral("rebootNote")));
    test::saveScreenshot(host.grab().toImage(), "esc_configuration_panel.png");

    // rows() follows the label order checked above: row 0 is the output type and row 5 the spin
    // maximum. The cast gives null if a row holds another kind of control, hence the assertion.
    auto* type = qobject_cast<ConfigChoiceField*>(panel->rows()[0]->control());
    ASSERT_TRUE(type);
    // Setting the index from code does not emit activated, which Qt reserves for a choice made by
    // the user, so the test emits it itself.
    type->combo()->setCurrentIndex(6);
    emit type->combo()->activated(6);
    pump();
    EXPECT_EQ(bloc->state().pending.value(QStringLiteral("MOT_PWM_TYPE")), 6.0);
    EXPECT_TRUE(repo->writes.empty());
    EXPECT_TRUE(bloc->state().changes()[0].reboot);

    auto* spin = qobject_cast<ConfigNumberField*>(panel->rows()[5]->control());
    ASSERT_TRUE(spin);
    spin->box()->setText(QStringLiteral("0.97"));
    // setText alone does not commit the number; Return does.
    QTest::keyClick(spin->box(), Qt::Key_Return);
    pump();
    EXPECT_EQ(bloc->state().pending.value(QStringLiteral("MOT_SPIN_MAX")), 0.97);
    // The second change is the spin maximum, which applies without a reboot, unlike the output
    // type before it.
    EXPECT_FALSE(bloc->state().changes()[1].reboot);

    // Discarding shows the vehicle's values again.
    bloc->add(VehicleConfigEditsDiscarded{});
    pump();
    // These pointers were taken before the edits, so the panel must update its rows in place;
    // replacing them on a new state would leave the pointers dangling.
    EXPECT_EQ(type->field().value, 0.0);
    EXPECT_EQ(spin->shownText(), QStringLiteral("0.950"));
}

}  // namespace
}  // namespace kestrix
