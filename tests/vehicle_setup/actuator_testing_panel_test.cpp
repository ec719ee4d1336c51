// The motor-test panel and the motor identification dialog, over their state holders with a
// fake motor-test repository on a fake clock.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "core/fake_clock.h"
#include "fake_actuator_test_repository.h"
#include "fake_vehicle_parameters.h"
#include "screenshot_support.h"
#include "vehicle_setup/actuators/actuator_test_bloc.h"
#include "vehicle_setup/actuators/actuator_testing_panel.h"
#include "vehicle_setup/actuators/airframe_diagram.h"
#include "vehicle_setup/actuators/identify_motors_dialog.h"
#include "vehicle_setup/actuators/motor_identify_cubit.h"

namespace kestrix {
namespace {

using namespace std::chrono_literals;
using test::pump;
using test::run;
using test::stop;

// A quad seen from above: 1 front right, 2 back left, 3 front left, 4 back right.
std::vector<MotorGeometry> quad() {
    // x points forward and y to the right, so motor 1 at (0.15, 0.25) is front right and motor 3
    // at (0.15, -0.25) front left.
    const double xs[] = {0.15, -0.15, 0.15, -0.15};
    const double ys[] = {0.25, -0.25, -0.25, 0.25};
    const int testOrders[] = {1, 3, 4, 2};
    std::vector<MotorGeometry> motors;
    for (int n = 1; n <= 4; ++n) {
        MotorGeometry m;
        m.number = n;
        m.x = xs[n - 1];
        m.y = ys[n - 1];
        // Motors 1 and 2 sit on one diagonal and turn the same way; 3 and 4 on the other diagonal
        // turn against them.
        m.ccw = n <= 2;
        m.testOrder = testOrders[n - 1];
        motors.push_back(m);
    }
    return motors;
}

class MotorTestUiTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // The panel goes first because it was built on a reference to the bloc, so it must not be
        // around to react while the bloc closes. Deleting it also takes it out of host, which
        // would otherwise delete it as its child.
        delete panel;
        if (bloc) bloc->close();
    }
    // May be called again within one test, but it overwrites panel and bloc, so the caller has to
    // delete the old panel and close the old bloc first.
    void open(AutopilotKind autopilot, std::optional<QString> note = std::nullopt, bool armed = false) {
        bloc = std::make_unique<ActuatorTestBloc>(armed, quad(), repo, VehicleTarget{1, 1, autopilot, {}}, clock);
        panel = new ActuatorTestingPanel(*bloc, quad(), note, &host);
        panel->setFixedWidth(300);
        panel->show();
        host.resize(300, 420);
        host.show();
        // A failed ASSERT leaves only this helper, not the test that called it. The window has to
        // be exposed because the drags are sent to its native window handle.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        pump();
    }
    void clickSwitch() {
        QTest::mouseClick(panel->enableSwitch(), Qt::LeftButton);
        pump();
    }
    // Takes the user's way through the confirmation dialog, since clicking the switch alone
    // enables nothing.
    void enable() {
        clickSwitch();
        ASSERT_TRUE(panel->confirmDialog());
        QTest::mouseClick(panel->confirmDialog()->confirmButton(), Qt::LeftButton);
        pump();
        ASSERT_TRUE(bloc->state().enabled);
    }
    void advance(Clock::Duration by) {
        for (auto left = by; left > 0ms; left -= 10ms) {
            // Moves only the fake clock, in steps short enough for each 100 ms keep-alive to be
            // handled when due. Qt's own timers run on real time and are not affected.
            clock.advance(std::min(left, Clock::Duration{10ms}));
            pump();
        }
    }
    QPoint handleOf(QSlider* slider) {
        // The knob's place depends on the style and the value, so the style is asked for it. The
        // option has to describe the slider as it is now, or the press would miss the knob.
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->sliderPosition();
        option.sliderValue = slider->value();
        // A style counts positions from the top or the left, while an ordinary vertical slider has
        // its minimum at the bottom. It therefore needs true, and an ordinary horizontal one
        // false.
        option.upsideDown = slider->invertedAppearance() != (slider->orientation() == Qt::Vertical);
        option.subControls = QStyle::SC_SliderHandle;
        return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
    }
    // Grabs the slider's handle and pushes it up by `pixels`, still held.
    void grabAndPush(QSlider* slider, int pixels) {
        // Events go to the window and not to the slider, so Qt picks the receiving widget and
        // keeps the drag with it as for a real mouse. That is why the points are in host
        // coordinates.
        QWindow* window = host.windowHandle();
        const QPoint grip = slider->mapTo(&host, handleOf(slider));
        QTest::mousePress(window, Qt::LeftButton, {}, grip);
        // y grows downwards, so moving up means subtracting.
        QTest::mouseMove(window, grip - QPoint(0, pixels));
        // Kept for letGo(), which releases at the same point and so adds no further movement.
        _held = grip - QPoint(0, pixels);
        pump();
    }
    void letGo() {
        QTest::mouseRelease(host.windowHandle(), Qt::LeftButton, {}, _held);
        pump();
    }

    test::DarkTheme theme;
    FakeClock clock;
    std::shared_ptr<test::FakeActuatorTestRepository> repo = std::make_shared<test::FakeActuatorTestRepository>(clock);
    std::unique_ptr<ActuatorTestBloc> bloc;
    QWidget host;
    ActuatorTestingPanel* panel = nullptr;

  private:
    QPoint _held;
};

TEST_F(MotorTestUiTest, SwitchOnlyAfterConfirmationThenAHeldSliderSpinsAndLettingGoStopsOnce) {
    open(AutopilotKind::px4);
    QStringList labels;
    for (auto* s : panel->sliders()) labels << s->label();
    EXPECT_EQ(labels, (QStringList{"All Motors", "Motor 1", "Motor 2", "Motor 3", "Motor 4"}));
    EXPECT_EQ(panel->switchText(), QStringLiteral("Propellers are removed - Enable sliders"));
    EXPECT_FALSE(panel->slider("Motor 2")->slider()->isEnabled());
    EXPECT_EQ(panel->slider("Motor 2")->slider()->objectName(), QStringLiteral("test-slider-Motor 2"));
    EXPECT_EQ(panel->slider("Motor 2")->slider()->accessibleName(), QStringLiteral("Motor 2 測試輸出"));
    EXPECT_FALSE(panel->stopAllButton()->isEnabled());
    test::saveScreenshot(host.grab().toImage(), "motor_test_panel_px4_off.png");

    // The confirmation: cancelling leaves the test off.
    clickSwitch();
    PropsOffDialog* confirm = panel->confirmDialog();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->windowTitle(), QStringLiteral("確認已拆除螺旋槳"));
    EXPECT_EQ(confirm->text(),
              QStringLiteral("開啟後拖動滑桿會讓馬達真的轉動。請確認所有螺旋槳都已拆除，且機體已固定、周圍沒有人。"));
    // With the focus on cancel, a stray key press on the fresh dialog does not confirm it.
    EXPECT_TRUE(confirm->cancelButton()->hasFocus());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(confirm));
    test::saveScreenshot(confirm->grab().toImage(), "motor_test_confirm_px4.png");
    QTest::mouseClick(confirm->cancelButton(), Qt::LeftButton);
    pump();
    EXPECT_FALSE(bloc->state().enabled);
    enable();
    EXPECT_EQ(panel->switchText(), QStringLiteral("Careful: Motors will spin when moving sliders"));
    // Switching on sends nothing by itself; the first command has to come from a slider.
    EXPECT_TRUE(repo->sent.empty());

    // Held up: a 500 ms command at once, again every 100 ms while held.
    QSlider* motor2 = panel->slider("Motor 2")->slider();
    grabAndPush(motor2, 40);
    ASSERT_FALSE(repo->sent.empty());
    // How much throttle 40 pixels give depends on the slider's drawn size, so the value is read
    // back and only its lower bound is fixed.
    const double throttle = bloc->state().valueOf(2);
    EXPECT_GT(throttle, 0.1);
    // One drag may send more than one command while the value changes, so each is checked for
    // motor and duration and the number is left open.
    for (const auto& command : repo->commands()) {
        EXPECT_EQ(command.index, 2);
        // A command lasts five keep-alive periods, so a late repeat does not make the motor
        // stutter, yet it ends soon once the repeats cease.
        EXPECT_EQ(command.duration, 500ms);
    }
    // The caption rounds to whole percent: a throttle of 0.257 reads 26%.
    EXPECT_EQ(panel->slider("Motor 2")->percentText(), QString::number(std::lround(throttle * 100)) + "%");
    EXPECT_TRUE(panel->stopAllButton()->isEnabled());
    test::saveScreenshot(host.grab().toImage(), "motor_test_panel_px4_running.png");
    const auto before = repo->sent.size();
    advance(1000ms);
    // 1000 ms at one command per 100 ms.
    EXPECT_EQ(repo->sent.size() - before, 10u);
    EXPECT_EQ(repo->sent.back().command, run(2, throttle));

    // Let go: the slider is back at 0 and exactly one stop goes out.
    const auto held = repo->sent.size();
    letGo();
    // The whole list is compared, so a second stop, say one for the release and one for the return
    // to 0, would fail here.
    EXPECT_EQ(repo->since(held), (std::vector{stop(2)}));
    EXPECT_EQ(motor2->value(), 0);
    EXPECT_TRUE(bloc->state().values.empty());
    EXPECT_EQ(panel->slider("Motor 2")->percentText(), QString());
    advance(500ms);
    EXPECT_EQ(repo->sent.size(), held + 1);

    // A press on the groove far above the knob neither steps nor jumps the throttle, however
    // long it is held: only the knob moves it.
    const QPoint groove = motor2->mapTo(&host, QPoint(motor2->width() / 2, motor2->height() / 5));
    const auto pressed = repo->sent.size();
    QTest::mousePress(host.windowHandle(), Qt::LeftButton, {}, groove);
    // The slider's auto-repeat runs on real time, so this has to be a real wait. The fake clock
    // moves afterwards to bring out any keep-alive.
    QTest::qWait(700);  // past the slider's own repeat delay
    advance(300ms);
    QTest::mouseRelease(host.windowHandle(), Qt::LeftButton, {}, groove);
    pump();
    EXPECT_EQ(motor2->value(), 0);
    EXPECT_EQ(repo->sent.size(), pressed);
    // The caption's line is there with or without a value: the slider does not move.
    EXPECT_EQ(panel->slider("Motor 2")->percentText(), QString());
    const int top = motor2->mapTo(&host, QPoint(0, 0)).y();
    grabAndPush(motor2, 20);
    EXPECT_FALSE(panel->slider("Motor 2")->percentText().isEmpty());
    // If the empty caption took no room, the slider would shift just as its first value appears,
    // under a pointer that is already holding it.
    EXPECT_EQ(motor2->mapTo(&host, QPoint(0, 0)).y(), top);
    letGo();

    // Switching off needs no confirmation.
    clickSwitch();
    EXPECT_FALSE(panel->confirmDialog());
    EXPECT_FALSE(bloc->state().enabled);
}

TEST_F(MotorTestUiTest, StopAllAndTheAllMotorsSlider) {
    open(AutopilotKind::px4);
    enable();
    grabAndPush(panel->slider("All Motors")->slider(), 30);
    // One drag sets a value for each of the four motors, not a single shared entry.
    EXPECT_EQ(bloc->state().values.size(), 4u);
    // Let go of "All Motors": every motor stops once.
    auto count = repo->sent.size();
    letGo();
    EXPECT_EQ(repo->since(count), (std::vector{stop(1), stop(2), stop(3), stop(4)}));

    grabAndPush(panel->slider("Motor 3")->slider(), 30);
    count = repo->sent.size();
    QTest::mouseClick(panel->stopAllButton(), Qt::LeftButton);
    pump();
    // Only motors that are running get a stop; the other three are left out of the traffic.
    EXPECT_EQ(repo->since(count), (std::vector{stop(3)}));
    EXPECT_FALSE(panel->stopAllButton()->isEnabled());
    // The drag on motor 3 was never released, because Stop All was clicked while it was held. This
    // ends it before the panel is deleted.
    letGo();
}

TEST_F(MotorTestUiTest, NotesForBlockingArmedRefusalAndFailure) {
    const QString blocked = QStringLiteral("有尚未套用的參數變更，請先套用或放棄，再測試馬達。");
    // A note passed in at construction both shows and blocks: the click below opens no dialog.
    open(AutopilotKind::px4, blocked);
    EXPECT_EQ(panel->notes(), QStringList{blocked});
    clickSwitch();
    EXPECT_FALSE(panel->confirmDialog());
    EXPECT_FALSE(bloc->state().enabled);
    test::saveScreenshot(host.grab().toImage(), "motor_test_panel_blocked.png");
    delete panel;
    // Cleared so that a later delete of this pointer does nothing instead of hitting the same
    // panel twice.
    panel = nullptr;
    bloc->close();

    // Armed from the start, given to the bloc at construction and not by an event, must block the
    // switch just as well.
    open(AutopilotKind::px4, std::nullopt, true);
    EXPECT_EQ(panel->notes(), QStringList{QStringLiteral("載具已解鎖，無法測試馬達。")});
    clickSwitch();
    EXPECT_FALSE(panel->confirmDialog());
    delete panel;
    panel = nullptr;
    bloc->close();

    open(AutopilotKind::px4);
    enable();
    // Sent straight to the bloc, since the notes depend on its state and not on how the value got
    // there.
    bloc->add(ActuatorTestMotorChanged{1, 0.2});
    pump();
    repo->reply(ActuatorTestOutcome::denied);
    pump();
    EXPECT_EQ(panel->notes(),
              QStringList{QStringLiteral("飛控拒絕馬達測試：可能已解鎖、安全開關未解除，或 COM_MOT_TEST_EN 未啟用。")});
    EXPECT_TRUE(bloc->state().values.empty());
    test::saveScreenshot(host.grab().toImage(), "motor_test_panel_refused.png");
    // The note must go away again before the failure below, because the list there is expected to
    // hold one entry only.
    repo->reply(ActuatorTestOutcome::accepted);
    pump();
    EXPECT_TRUE(panel->notes().isEmpty());

    repo->failure = Failure::unsupported("no actuator test");
    bloc->add(ActuatorTestMotorChanged{1, 0.2});
    pump();
    EXPECT_EQ(panel->notes(), QStringList{QStringLiteral("目前的通訊核心不支援馬達測試，請更新地面站。")});

    struct Case {
        ActuatorTestOutcome outcome;
        bool arduPilot;
        // Plain bytes in UTF-8, turned into a QString in the loop.
        const char* text;
    };
    for (const Case& c : {Case{ActuatorTestOutcome::failed, true, "飛控拒絕馬達測試：前置檢查未通過（需在地面、RC 已校正、安全開關已解除）。"},
                          Case{ActuatorTestOutcome::denied, true, "飛控拒絕馬達測試，已停止所有馬達。"},
                          Case{ActuatorTestOutcome::unsupported, false, "飛控不支援這項馬達測試。"},
                          Case{ActuatorTestOutcome::other, false, "飛控拒絕馬達測試，已停止所有馬達。"}}) {
        EXPECT_EQ(actuatorRefusalText(c.outcome, c.arduPilot), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(actuatorFailureText(Failure::link("gone")), QStringLiteral("連線中斷，已停止馬達測試。"));
    // A lost link has a text of its own; a timeout gets the general one about a command that could
    // not be sent.
    EXPECT_EQ(actuatorFailureText(Failure::timeout("slow")), QStringLiteral("無法送出馬達測試指令。"));
}

TEST_F(MotorTestUiTest, ArduPilotOneSliderPerMotorAndItsNotes) {
    open(AutopilotKind::arduPilot);
    QStringList labels;
    for (auto* s : panel->sliders()) labels << s->label();
    // There is no "All Motors" entry, in line with the bloc, which ignores that control on
    // ArduPilot.
    EXPECT_EQ(labels, (QStringList{"Motor 1", "Motor 2", "Motor 3", "Motor 4"}));
    // Shown before the test is switched on, so the user knows about the failsafes before starting
    // anything.
    EXPECT_EQ(panel->notes(), QStringList{QStringLiteral(
                                  "ArduPilot 一次只測一顆馬達；測試期間會暫時關閉油門與 GCS 失效保護，測試完畢請重新開機飛控。")});
    // enable() is not used here because it would confirm the dialog before its text could be read.
    clickSwitch();
    ASSERT_TRUE(panel->confirmDialog());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel->confirmDialog()));
    // The common warning comes first and ArduPilot's paragraph is added after a blank line, so
    // only the end is compared.
    EXPECT_TRUE(panel->confirmDialog()->text().endsWith(
        QStringLiteral("\n\nArduPilot 測試期間會暫時關閉油門與 GCS 失效保護，測試完畢請重新開機飛控。")));
    test::saveScreenshot(panel->confirmDialog()->grab().toImage(), "motor_test_confirm_ardupilot.png");
    QTest::mouseClick(panel->confirmDialog()->confirmButton(), Qt::LeftButton);
    pump();
    // Motor 2 runs by its test order, 3.
    grabAndPush(panel->slider("Motor 2")->slider(), 30);
    ASSERT_FALSE(repo->sent.empty());
    EXPECT_EQ(repo->sent.front().command.index, 3);
    test::saveScreenshot(host.grab().toImage(), "motor_test_panel_ardupilot_running.png");
    const auto count = repo->sent.size();
    letGo();
    // The stop must use the test order too. Sent as 2, the motor number, it would reach motor 4
    // and leave motor 2 turning.
    EXPECT_EQ(repo->since(count), (std::vector{stop(3)}));
}

// Motor identification: outputs PWM_MAIN_FUNC1..4 carry motors 1..4.
class IdentifyDialogTest : public ::testing::Test {
  protected:
    // Opening is enough to start the first motor, so commands are already recorded when this
    // returns. The holder is kept here as well, to read its state and close it after the dialog is
    // gone.
    void open() {
        MotorOutputs outputs;
        for (int n = 1; n <= 4; ++n) outputs.emplace_back(n, QStringLiteral("PWM_MAIN_FUNC%1").arg(n));
        holder = std::make_shared<MotorIdentifyCubit>(outputs, std::vector<int>{1, 2, 3, 4}, repo,
                                                      VehicleTarget{1, 1, AutopilotKind::px4, {}}, clock);
        dialog = std::make_unique<IdentifyMotorsDialog>(holder, quad());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        pump();
    }
    void TearDown() override {
        // The dialog is destroyed before its holder closes, so it does not react to that last
        // change.
        dialog.reset();
        if (holder) holder->close();
    }
    // Answers for the output that is spinning now: the argument is the place tapped on the
    // drawing, not the output. The dialog must be shown first so that the diagram has its final
    // layout.
    void tap(int motor) {
        AirframeDiagram* diagram = dialog->diagram();
        QTest::mouseClick(diagram, Qt::LeftButton, {}, diagram->motorPosition(motor).toPoint());
        pump();
    }
    // Gives the order in which motors were started. Keep-alives repeat an index and stops are
    // skipped, so run 1, run 1, stop 1, run 2 becomes {1, 2}. A motor started twice in a row
    // counts once.
    std::vector<int> spun() const {
        std::vector<int> out;
        for (const auto& c : repo->commands()) {
            if (!c.isStop() && (out.empty() || out.back() != c.index)) out.push_back(c.index);
        }
        return out;
    }

    test::DarkTheme theme;
    FakeClock clock;
    std::shared_ptr<test::FakeActuatorTestRepository> repo = std::make_shared<test::FakeActuatorTestRepository>(clock);
    std::shared_ptr<MotorIdentifyCubit> holder;
    std::unique_ptr<IdentifyMotorsDialog> dialog;
};

TEST_F(IdentifyDialogTest, ClicksBecomeTheAssignmentOfferedWhenOneToOne) {
    open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Identify & Assign Motors"));
    EXPECT_EQ(dialog->statusText(),
              QStringLiteral("第 1／4 顆：輸出「Motor 1」正在低速轉動，請在圖上點選實際轉動的馬達。"));
    EXPECT_TRUE(dialog->skipButton()->isVisible());
    EXPECT_TRUE(dialog->stopButton()->isVisible());
    EXPECT_FALSE(dialog->closeButton()->isVisible());
    EXPECT_EQ(repo->commands().front(), run(1, 0.15));
    test::saveScreenshot(dialog->grab().toImage(), "identify_motors_spinning.png");

    tap(3);
    EXPECT_EQ(dialog->observedText(), QStringLiteral("Motor 1 → 位置 3"));
    // Position 3 is taken: tapping it again does nothing.
    tap(3);
    // Steps count from 0, so 1 means the second output is waiting. The repeated tap did not answer
    // for it.
    EXPECT_EQ(holder->state().step, 1);
    tap(4);
    test::saveScreenshot(dialog->grab().toImage(), "identify_motors_two_chosen.png");
    tap(1);
    tap(2);
    // The outputs spin in their own order, whatever places were tapped.
    EXPECT_EQ(spun(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(dialog->statusText(),
              QStringLiteral("已完成。按「套用指派」後會列為待寫入的變更，仍需滑動確認才會寫入飛控。"));
    EXPECT_EQ(dialog->observedText(), QStringLiteral("Motor 1 → 位置 3　Motor 2 → 位置 4　Motor 3 → 位置 1　Motor 4 → 位置 2"));
    ASSERT_TRUE(dialog->applyButton()->isVisible());
    EXPECT_EQ(dialog->applyButton()->text(), QStringLiteral("套用指派（4 項）"));
    EXPECT_EQ(dialog->warningText(), QString());
    EXPECT_FALSE(dialog->skipButton()->isVisible());
    test::saveScreenshot(dialog->grab().toImage(), "identify_motors_done.png");
    QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The value is 100 plus the tapped position: output 1 was seen at position 3, so
    // PWM_MAIN_FUNC1 becomes 103. The taps 3, 4, 1, 2 use each position once, which is what allows
    // the assignment to be offered.
    EXPECT_EQ(dialog->edits(), (MotorAssignmentEdits{{"PWM_MAIN_FUNC1", 103},
                                                     {"PWM_MAIN_FUNC2", 104},
                                                     {"PWM_MAIN_FUNC3", 101},
                                                     {"PWM_MAIN_FUNC4", 102}}));
}

TEST_F(IdentifyDialogTest, AnAssignmentThatIsNotOneToOneIsNotOffered) {
    open();
    // Skipping does not mark position 1 as taken, so the next tap there is accepted. The result is
    // 1, 1, 3, 4: motor 1 on two outputs and motor 2 on none.
    dialog->skipButton()->click();  // motor 1 stays on its output
    pump();
    tap(1);                          // and motor 2's output would become motor 1 too
    tap(3);
    tap(4);
    // The run still ends normally; only the offer to apply is held back, with the warning giving
    // the reason.
    ASSERT_EQ(holder->state().phase, IdentifyPhase::done);
    EXPECT_EQ(dialog->statusText(), QStringLiteral("已完成。"));
    EXPECT_FALSE(dialog->applyButton()->isVisible());
    EXPECT_TRUE(dialog->closeButton()->isVisible());
    EXPECT_EQ(dialog->warningText(),
              QStringLiteral("這次的點選會讓同一個馬達功能留在兩個輸出上，無法套用指派。請關閉後重新辨識，為每顆轉動的馬達點選位置。"));
    test::saveScreenshot(dialog->grab().toImage(), "identify_motors_not_one_to_one.png");
}

TEST_F(IdentifyDialogTest, SkippedOwnPositionsRefusedAndStopped) {
    open();
    for (int i = 0; i < 4; ++i) {
        dialog->skipButton()->click();
        pump();
    }
    // Skipped outputs keep their function, so there is nothing to change and nothing is listed as
    // observed.
    EXPECT_EQ(dialog->statusText(), QStringLiteral("已完成，沒有需要修改的輸出。"));
    EXPECT_FALSE(dialog->applyButton()->isVisible());
    EXPECT_EQ(dialog->observedText(), QString());
    dialog.reset();
    holder->close();

    // Every motor at its own place: done, nothing to apply.
    open();
    // Here the user does answer, but output n is seen at position n and already has that function,
    // so no edit results.
    for (int n = 1; n <= 4; ++n) tap(n);
    EXPECT_EQ(holder->state().phase, IdentifyPhase::done);
    EXPECT_FALSE(dialog->applyButton()->isVisible());
    EXPECT_EQ(dialog->warningText(), QString());
    dialog.reset();
    holder->close();

    open();
    repo->reply(ActuatorTestOutcome::denied);
    pump();
    // A refusal ends the run: skipping makes no sense any more, and close takes its place.
    EXPECT_EQ(dialog->statusText(),
              QStringLiteral("飛控拒絕馬達測試：可能已解鎖、安全開關未解除，或 COM_MOT_TEST_EN 未啟用。"));
    EXPECT_TRUE(dialog->closeButton()->isVisible());
    EXPECT_FALSE(dialog->skipButton()->isVisible());
    EXPECT_FALSE(dialog->applyButton()->isVisible());
    test::saveScreenshot(dialog->grab().toImage(), "identify_motors_refused.png");
    dialog.reset();
    holder->close();

    open();
    const auto count = repo->sent.size();
    dialog->stopButton()->click();
    pump();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // Stopping halts the motor that is spinning and does not go on to the next output.
    EXPECT_EQ(repo->since(count), (std::vector{stop(1)}));
    EXPECT_TRUE(dialog->edits().empty());
}

TEST_F(IdentifyDialogTest, TheModalRunClosesItsHolderAndReturnsTheEdits) {
    MotorOutputs outputs{{1, "PWM_MAIN_FUNC1"}, {2, "PWM_MAIN_FUNC2"}};
    // A weak pointer, so the test itself does not keep the holder alive and can tell whether it
    // was released or at least closed.
    std::weak_ptr<MotorIdentifyCubit> made;
    auto make = [&]() {
        auto h = std::make_shared<MotorIdentifyCubit>(outputs, std::vector<int>{1, 2}, repo,
                                                      VehicleTarget{1, 1, AutopilotKind::px4, {}}, clock);
        made = h;
        return h;
    };
    std::vector<MotorGeometry> two = quad();
    // The drawing must show just the motors that the two outputs carry.
    two.resize(2);
    // showIdentifyMotorsDialog() blocks in its own event loop, so the clicks are queued beforehand
    // and run once that loop is going.
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<IdentifyMotorsDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(shown);
        // Output 1 is seen at position 2 and output 2 at position 1, which swaps the functions to
        // 102 and 101. There is no pump between the clicks, so the first has to move the run on
        // before it returns.
        QTest::mouseClick(shown->diagram(), Qt::LeftButton, {}, shown->diagram()->motorPosition(2).toPoint());
        QTest::mouseClick(shown->diagram(), Qt::LeftButton, {}, shown->diagram()->motorPosition(1).toPoint());
        shown->applyButton()->click();
    });
    const auto edits = showIdentifyMotorsDialog(nullptr, make, two);
    ASSERT_TRUE(edits);
    EXPECT_EQ(*edits, (MotorAssignmentEdits{{"PWM_MAIN_FUNC1", 102}, {"PWM_MAIN_FUNC2", 101}}));
    EXPECT_TRUE(made.expired() || made.lock()->isClosed());

    // Closed without applying: no edits, and the spinning motor gets its stop.
    QTimer::singleShot(0, [] {
        if (auto* shown = QApplication::activeModalWidget()) shown->close();
    });
    // Taken before the second run. The first run may have ended with a stop as well, so the count
    // shows that this run sent something of its own.
    const auto count = repo->sent.size();
    // An empty result means closed without applying, which a caller can tell apart from a list of
    // edits.
    EXPECT_FALSE(showIdentifyMotorsDialog(nullptr, make, two));
    EXPECT_EQ(repo->commands().back(), stop(1));
    EXPECT_GT(repo->sent.size(), count);
}

}  // namespace
}  // namespace kestrix
