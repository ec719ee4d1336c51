/*
 * Tests the radio section on its own, as the operator sees it: channel values, stick pictures, the
 * calibration prompts and the button states. The fixture puts a real calibration cubit and the
 * view on top of the shared setup bloc, and fake telemetry supplies the channels. Input goes in by
 * rc() or a button click, pump() lets the view catch up, and the expectations then read labels and
 * widgets. In the scripted run the cubit's steps and the bloc's pending edits are checked side by
 * side.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "live_telemetry_fixture.h"
#include "radio_fakes.h"
#include "screenshot_support.h"
#include "vehicle_config_fixture.h"
#include "vehicle_setup/radio/attitude_controls.h"
#include "vehicle_setup/radio/icon_notice.h"
#include "vehicle_setup/radio/radio_calibration_cubit.h"
#include "vehicle_setup/radio/radio_view.h"
#include "vehicle_setup/radio/stick_modes.h"

namespace kestrix {
namespace {

using test::pump;
using test::saveScreenshot;

using test::NoSettings;
using test::px4Radio;
using test::QuietMaintenance;

class RadioViewTest : public test::VehicleConfigFixture {
  protected:
    // Hides the base start() and calls it first, since the cubit takes its target from the bloc
    // created there.
    void start(AutopilotKind kind, ParameterValues values) {
        VehicleConfigFixture::start(kind, values);
        radio = std::make_unique<RadioCalibrationCubit>(maintenance, std::make_shared<NoSettings>(),
                                                        bloc->state().target);
        view = std::make_unique<RadioView>(bloc.get(), radio.get(), vehicles.live());
        view->resize(1000, 900);
        view->show();
        pump();
    }
    QPushButton* button(const char* name) const { return view->findChild<QPushButton*>(name); }
    // Empty when the label is hidden, so a missing step line can be compared with QString().
    // isVisibleTo() asks about the label within the view, whether or not the view itself is on
    // screen.
    QString stepLine() const {
        auto* l = view->findChild<QLabel*>("radioCalibrationStep");
        return l->isVisibleTo(view.get()) ? l->text() : QString();
    }
    QString prompt() const { return view->findChild<QLabel*>("radioCalibrationPrompt")->text(); }
    // The sticks stand still a second at the new value.
    void hold(RcSample& values, int channel, int value) {
        // Channels count from 1, the list from 0. The change stays in the caller's list for the
        // next call.
        values[channel - 1] = value;
        vehicles.rc(values);
        vehicles.stamp += 1'000'000;
        vehicles.rc(values);
        pump();
    }

    test::DarkTheme theme;
    test::FakeLiveTelemetry vehicles;
    std::shared_ptr<QuietMaintenance> maintenance = std::make_shared<QuietMaintenance>();
    std::unique_ptr<RadioCalibrationCubit> radio;
    // Declared last and so destroyed first, before the cubit and telemetry it was given; the bloc
    // belongs to the base class and goes later still.
    std::unique_ptr<RadioView> view;
};

TEST_F(RadioViewTest, WithoutRcTheViewSaysSoAndCalibrationCannotStart) {
    start(AutopilotKind::px4, px4Radio());
    EXPECT_TRUE(view->findChild<IconNotice*>("noSignalNotice")->isVisibleTo(view.get()));
    for (RcFunction f : {RcFunction::roll, RcFunction::pitch, RcFunction::yaw, RcFunction::throttle}) {
        EXPECT_EQ(view->attitude()->valueText(f), QStringLiteral("—"));
    }
    // (58, 58) is the centre of the stick picture: without a signal the dot rests in the middle.
    EXPECT_EQ(view->stickModes()->left()->dotCentre(), QPointF(58, 58));
    EXPECT_FALSE(button("radio-calibrate")->isEnabled());
    EXPECT_EQ(button("radio-calibrate")->toolTip(), QStringLiteral("尚未收到遙控器訊號（RC_CHANNELS）"));
    bloc->add(VehicleConfigArmedChanged{true});
    pump();
    // With no signal and an armed vehicle both blocking the run, the tooltip names the armed
    // state.
    EXPECT_EQ(button("radio-calibrate")->toolTip(), QStringLiteral("載具已解鎖，不能校正"));
}

TEST_F(RadioViewTest, AnUnassignedFunctionShowsSo) {
    auto values = px4Radio();
    // Zero means no channel. Channel 4 still carries 1500 below, but yaw must not show it.
    values.set("RC_MAP_YAW", 0);
    start(AutopilotKind::px4, values);
    vehicles.rc({1500, 1500, 1000, 1500});
    pump();
    EXPECT_EQ(view->attitude()->valueText(RcFunction::yaw), QStringLiteral("未指派"));
    EXPECT_EQ(view->attitude()->valueText(RcFunction::roll), QStringLiteral("1500"));
    EXPECT_FALSE(view->findChild<IconNotice*>("noSignalNotice")->isVisibleTo(view.get()));
}

TEST_F(RadioViewTest, StickModeSwapsThrottleAndPitchBetweenTheSticks) {
    start(AutopilotKind::px4, px4Radio());
    EXPECT_EQ(view->stickModes()->leftLabel(), QStringLiteral("Throttle / Yaw"));
    EXPECT_EQ(view->stickModes()->rightLabel(), QStringLiteral("Pitch / Roll"));
    EXPECT_TRUE(view->stickModes()->left()->throttleMark());
    auto* mode = view->findChild<QComboBox*>("radio-mode");
    // Qt emits activated() only for a choice made by the user, not for setCurrentIndex(), so the
    // test emits it itself.
    mode->activated(mode->findData(1));
    pump();
    EXPECT_EQ(view->stickModes()->leftLabel(), QStringLiteral("Pitch / Yaw"));
    EXPECT_EQ(view->stickModes()->rightLabel(), QStringLiteral("Throttle / Roll"));
    EXPECT_FALSE(view->stickModes()->left()->throttleMark());
    EXPECT_TRUE(view->stickModes()->right()->throttleMark());
    // Both axes at full deflection: the dot sits on the inner circle.
    vehicles.rc({2000, 1000, 1000, 2000});
    pump();
    const QPointF dot = view->stickModes()->left()->dotCentre();
    // The dot's limit is 58 - 9 = 49 from the centre. Unlimited, 49 on both axes would put it
    // about 69.3 away, outside the circle.
    EXPECT_NEAR(std::hypot(dot.x() - 58, dot.y() - 58), 58 - 9, 1e-9);
}

// The whole run as the operator sees it: Calibrate, the prompts step by step, and the result
// waiting in the pending changes; nothing is written before the slide.
TEST_F(RadioViewTest, AScriptedRunWalksTheStepsAndEndsInPendingEdits) {
    start(AutopilotKind::px4, px4Radio());
    RcSample values = {1500, 1500, 1000, 1500, 1500};
    vehicles.rc(values);
    pump();
    ASSERT_TRUE(button("radio-calibrate")->isEnabled());
    button("radio-calibrate")->click();
    pump();
    EXPECT_EQ(stepLine(), QStringLiteral("步驟 1 / 11"));
    EXPECT_EQ(prompt(), QStringLiteral("把所有搖桿放在中間、油門拉到最低，遙控器的微調歸零，然後按 Next。"));
    // The prompts name the left or right stick, which depends on the stick mode, so the mode is
    // locked during the run.
    EXPECT_FALSE(view->findChild<QComboBox*>("radio-mode")->isEnabled());
    EXPECT_TRUE(bloc->state().calibrating);
    button("radio-next")->click();
    pump();
    EXPECT_EQ(stepLine(), QStringLiteral("步驟 2 / 11"));
    EXPECT_EQ(prompt(), QStringLiteral("把 Throttle（左搖桿上下）推到最上，停住不動。"));
    // Stick steps move on by telemetry, not by the button.
    EXPECT_FALSE(button("radio-next")->isEnabled());

    // A 300 µs move is not a stick being found.
    hold(values, 3, 1300);
    EXPECT_EQ(stepLine(), QStringLiteral("步驟 2 / 11"));
    // One held stick, and the step line and prompt expected after it. Each row depends on the ones
    // before it, so the order matters.
    struct Move {
        int channel;
        int value;
        const char* step;
        const char* prompt;
    };
    const char* const yawRight = "把 Yaw（左搖桿左右）推到最右，停住不動。";
    const char* const rollRight = "把 Roll（右搖桿左右）推到最右，停住不動。";
    const char* const pitchDown = "把 Pitch（右搖桿上下）拉到最下，停住不動。";
    // What the box says after each stick has stood still for a second.
    const Move moves[] = {
        {3, 1950, "步驟 3 / 11", "把 Throttle（左搖桿上下）拉到最下，停住不動。"},
        {3, 1050, "步驟 4 / 11", yawRight},
        {4, 1980, "步驟 5 / 11", "把 Yaw（左搖桿左右）推到最左，停住不動。"},
        {4, 1020, "步驟 6 / 11", rollRight},
        {4, 1500, "步驟 6 / 11", rollRight},  // yaw back in the middle changes nothing
        {1, 1990, "步驟 7 / 11", "把 Roll（右搖桿左右）推到最左，停住不動。"},
        {1, 1010, "步驟 8 / 11", pitchDown},
        {1, 1500, "步驟 8 / 11", pitchDown},
        {2, 1960, "步驟 9 / 11", "把 Pitch（右搖桿上下）推到最上，停住不動。"},
        {2, 1040, "步驟 10 / 11", "把 Pitch（右搖桿上下）放回中間。"},
        {2, 1510, "步驟 11 / 11", "把所有開關與旋鈕都撥到兩端（每個至少來回一次），然後按 Next。"},
    };
    // For example, from step 2 throttle held at 1950 gives step 3, and 1050 then gives step 4.
    // Pitch is high when pulled down (1960) and low when pushed up (1040), and 1510 is near enough
    // to the middle to finish step 10.
    for (const Move& m : moves) {
        hold(values, m.channel, m.value);
        EXPECT_EQ(stepLine(), QString::fromUtf8(m.step)) << m.channel << " " << m.value;
        EXPECT_EQ(prompt(), QString::fromUtf8(m.prompt)) << m.step;
    }
    EXPECT_EQ(stepLine(), QStringLiteral("步驟 11 / 11"));
    // Next is enabled again because the last step has no stick position that could end it.
    EXPECT_TRUE(button("radio-next")->isEnabled());
    EXPECT_TRUE(repo->writes.empty());
    saveScreenshot(view->grab().toImage(), "radio_view_px4_switches.png");

    // No switch has been moved, and the run still finishes.
    button("radio-next")->click();
    pump();
    EXPECT_EQ(stepLine(), QString());
    EXPECT_FALSE(bloc->state().calibrating);
    // MIN and MAX for channels 1 to 4 make eight, and the throttle's RC3_TRIM is the ninth.
    EXPECT_EQ(bloc->state().pending.size(), 9);
    EXPECT_EQ(prompt(), QStringLiteral("校正完成，結果已加入下方的待套用修改（共 9 項），確認後滑動套用才會寫入飛控。"
                                       "通道對應有改變時，請重新開機飛控。"));
    EXPECT_TRUE(repo->writes.empty());
    ASSERT_TRUE(button("radio-close")->isVisibleTo(view.get()));
    // Closing the box removes the prompt only; the nine edits stay pending.
    button("radio-close")->click();
    pump();
    EXPECT_FALSE(view->findChild<QWidget*>("radio-calibration-prompt")->isVisibleTo(view.get()));
    EXPECT_EQ(bloc->state().pending.size(), 9);
    // One call to switch calibration on and one to switch it off; closing adds no third.
    EXPECT_TRUE(maintenance->flags.size() == 2);
}

TEST_F(RadioViewTest, ArduPilotScreenshot) {
    ParameterValues values;
    values.set("SYSID_THISMAV", 1);
    // Only channel 2 is reversed, so the picture shows pitch differing from the other sticks.
    for (int n = 1; n <= 8; ++n) values.set(QStringLiteral("RC%1_REVERSED").arg(n), n == 2 ? 1 : 0);
    values.set("RCMAP_ROLL", 1);
    values.set("RCMAP_PITCH", 2);
    values.set("RCMAP_THROTTLE", 3);
    values.set("RCMAP_YAW", 4);
    start(AutopilotKind::arduPilot, values);
    vehicles.rc({1500, 1500, 1000, 1500, 1500, 1000, 2000, 1000});
    // The second entry replaces the first, so throttle reads 1250 and no longer 1000.
    vehicles.rc({1700, 1300, 1250, 1400, 1500, 1000, 2000, 1000});
    pump();
    EXPECT_EQ(view->attitude()->valueText(RcFunction::throttle), QStringLiteral("1250"));
    saveScreenshot(view->grab().toImage(), "radio_view_ardupilot.png");
}

}  // namespace
}  // namespace kestrix
