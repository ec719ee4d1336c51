// The PX4 tuning page over a setup state holder with a fake parameter repository and the real
// tuning repository over a fake telemetry source.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "core/fake_clock.h"
#include "core/slide_to_confirm.h"
#include "fake_tuning_telemetry_data_source.h"
#include "screenshot_support.h"
#include "telemetry/fake_telemetry_repository.h"
#include "telemetry/telemetry_state.h"
#include "tuning/autotune/autotune_cubit.h"
#include "tuning/chart/tuning_chart.h"
#include "tuning/controls/tuning_controls.h"
#include "tuning/controls/tuning_failure_text.h"
#include "tuning/controls/tuning_radio_choice.h"
#include "tuning/pid/pid_tuning_cubit.h"
#include "tuning/px4/auto_mode_controls.h"
#include "tuning/px4/autotune_texts.h"
#include "tuning/px4/pid_tuning_body.h"
#include "tuning/px4/pid_tuning_view.h"
#include "tuning/px4/tuning_chart_area.h"
#include "tuning/px4/tuning_confirm_dialog.h"
#include "tuning/telemetry/tuning_telemetry_repository_impl.h"
#include "vehicle_setup/vehicle_config_fixture.h"
#include "widget_test_support.h"

namespace kestrix {
namespace {

using test::key;
using test::shown;
using test::showsText;

using namespace std::chrono_literals;
// Also lets go of the controls a rebuild replaced.
void pump() {
    test::pump();
    // A widget released with deleteLater stays in the tree until its DeferredDelete event is
    // delivered, and ordinary event processing in a test with no running loop leaves that event
    // queued. Without this call a lookup by key or findChild could still return a replaced control
    // or a closed dialog.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

const QString K = QStringLiteral("MC_ROLLRATE_K");

// Later checks count on these numbers: a step up from 1.0 is written as 1.05, MC_ROLL_P must turn
// up in the clipboard as 6.5, and MC_AIRMODE at 0 makes index 1 a real change.
ParameterValues px4Quad() {
    return {{K, 1.0},
            {QStringLiteral("MC_ROLLRATE_D"), 0.003},
            {QStringLiteral("MC_ROLLRATE_I"), 0.2},
            {QStringLiteral("MC_PITCHRATE_K"), 1.0},
            {QStringLiteral("MC_ROLL_P"), 6.5},
            {QStringLiteral("MPC_XY_VEL_P_ACC"), 1.8},
            {QStringLiteral("MC_AIRMODE"), 0.0},  // THR_MDL_FAC is missing
            {QStringLiteral("SYS_AUTOSTART"), 4001}};
}

// Fills index 3 of both arrays, with the setpoint 0.1 above the measured value, and leaves the
// rest at their defaults.
ControllerStateModel rollRate(std::int64_t timeUs, double value) {
    ControllerStateModel model;
    model.linkId = 1;
    model.systemId = 1;
    model.timeUs = timeUs;
    model.group = ControllerGroup::attitude;
    model.attitude[3] = value;
    model.attitudeSetpoint[3] = value + 0.1;
    return model;
}

void slideToTheEnd(SlideToConfirm* slide) {
    test::dragToTheEnd(slide);
    pump();
}

// A failed ASSERT leaves this helper but not the calling test, so a missing widget is reported,
// the click is skipped and the test goes on to its next line.
void tap(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    pump();
}

// The base fixture supplies bloc and repo; this class adds the tuning side and the page. Member
// order matters: clock comes first because telemetry is built from it, and view comes last so that
// it is destroyed before the clock and services it was given.
class PidTuningViewTest : public test::VehicleConfigFixture {
  protected:
    // Brings the page up in a fixed order: the vehicle, a complete parameter set, the section
    // choice, and then the view over a state that is already loaded. Passing other values changes
    // which controls the page can offer.
    void open(ParameterValues values = px4Quad()) {
        start(AutopilotKind::px4, values);
        // Gains are written with their storage type.
        QHash<QString, ParameterType> types;
        // Each value gets real32, including whole-number settings such as MC_AIRMODE, so no
        // parameter lacks a storage type when a test writes it.
        for (const auto& [name, value] : values) types.insert(name, ParameterType::real32);
        repo->snapshots.add(ParameterSet(values, types, 1, 1, ParameterSyncStatus::complete));
        bloc->add(VehicleConfigSectionSelected{.section = VehicleConfigSection::pidTuning, .powerFocus = {}, .tuningFocus = {}});
        pump();
        // The view gets the bloc and the clock as raw pointers, so both must outlive it.
        // SetFlightMode wraps the fake telemetry, which is how a test can look for mode changes in
        // telemetry->modeChanges.
        view = std::make_unique<PidTuningView>(
            bloc.get(), TuningServices{repository, std::make_shared<SetFlightMode>(telemetry), nullptr, &clock});
        // Taps aim at the centre of a widget's rectangle, so the page needs a real size and a pass
        // of events before the first one.
        view->resize(1100, 760);
        view->show();
        pump();
    }
    void arm(bool armed) {
        bloc->add(VehicleConfigArmedChanged{armed});
        pump();
    }
    // Drags the real slide instead of setting the state, then checks the flag in the bloc. The
    // ASSERT stops this helper alone, so a test goes on even if unlocking failed.
    void unlock() {
        slideToTheEnd(key<SlideToConfirm>(*view, QStringLiteral("tuning-unlock")));
        ASSERT_TRUE(bloc->state().tuningUnlocked);
    }
    // Looks the dialog up afresh and gives null when none is open. Don't keep the pointer across a
    // close, since pump() deletes what was released.
    TuningConfirmDialog* dialog() { return view->findChild<TuningConfirmDialog*>(); }

    FakeClock clock;
    std::shared_ptr<testing::FakeTuningTelemetryDataSource> source =
        std::make_shared<testing::FakeTuningTelemetryDataSource>();
    // The lambda reads the source member when it is called, so the repository and the tests work
    // on the same fake.
    std::shared_ptr<TuningTelemetryRepository> repository =
        std::make_shared<TuningTelemetryRepositoryImpl>([this] { return source; });
    std::shared_ptr<test::FakeTelemetryRepository> telemetry = std::make_shared<test::FakeTelemetryRepository>(clock);
    std::unique_ptr<PidTuningView> view;
};

TEST_F(PidTuningViewTest, AVehicleWithoutMulticopterGainsGetsOnlyTheNote) {
    // A frame type alone, with no gains: neither the state holder nor the body is built, so no
    // stream is requested from the vehicle either.
    open({{QStringLiteral("SYS_AUTOSTART"), 4001}});
    EXPECT_TRUE(showsText(*view, QStringLiteral("這架載具沒有回報多旋翼控制器的增益參數；PID Tuning 目前只支援 PX4 多旋翼。")));
    EXPECT_EQ(view->tuning(), nullptr);
    EXPECT_EQ(view->body(), nullptr);
    EXPECT_TRUE(source->selections.empty());
}

TEST_F(PidTuningViewTest, ReadingTextWhileLoadingAndFreshHoldersAfterADownload) {
    open();
    ASSERT_NE(view->tuning(), nullptr);
    EXPECT_EQ(source->selections.size(), 1U);  // started at once: the attitude stream is asked for
    // Moves away from the rate controller on purpose. Finding rate selected again after the
    // download then proves that the holder is new and not the old one kept.
    tap(key(*view, QStringLiteral("tuning-tab-velocity")));
    EXPECT_EQ(view->tuning()->state().controller, TuningController::velocity);

    bloc->add(VehicleConfigRefreshRequested{});
    pump();
    EXPECT_TRUE(showsText(*view, QStringLiteral("正在讀取參數…")));
    EXPECT_EQ(view->tuning(), nullptr);
    // Closing the holder gave the vehicle back its default telemetry.
    EXPECT_EQ(source->selections.back().stream, ControllerStream::defaultRate);

    // This set carries no storage types, unlike the one in open(), and the page still comes back.
    repo->snapshots.add(ParameterSet(px4Quad(), {}, 1, 1, ParameterSyncStatus::complete));
    pump();
    ASSERT_NE(view->tuning(), nullptr);
    EXPECT_EQ(view->tuning()->state().controller, TuningController::rate);
    EXPECT_EQ(view->autotune()->state().status, AutotuneStatus::idle);
}

TEST_F(PidTuningViewTest, TabsSettingsAndTheControllersWithoutAutomaticTuning) {
    open();
    EXPECT_TRUE(key<QPushButton>(*view, QStringLiteral("tuning-tab-rate"))->isChecked());
    // Rate: Airmode shown, the thrust curve the vehicle lacks left out.
    EXPECT_TRUE(showsText(*view, QStringLiteral("Airmode (disable during tuning)")));
    EXPECT_FALSE(showsText(*view, QStringLiteral("Thrust curve")));
    EXPECT_TRUE(shown(*view, QStringLiteral("tuning-use-auto")));
    EXPECT_TRUE(shown(*view, QStringLiteral("tuning-auto-mode")));
    // Choosing automatic swaps the manual unlock slide for the start button; the two are not
    // offered together.
    tap(key(*view, QStringLiteral("tuning-use-auto")));
    EXPECT_TRUE(shown(*view, QStringLiteral("autotune-start")));
    EXPECT_FALSE(shown(*view, QStringLiteral("tuning-unlock")));

    tap(key(*view, QStringLiteral("tuning-tab-attitude")));
    EXPECT_FALSE(showsText(*view, QStringLiteral("Airmode (disable during tuning)")));  // no settings
    EXPECT_TRUE(shown(*view, QStringLiteral("autotune-start")));  // the choice holds on attitude too
    EXPECT_EQ(key<QLabel>(*view, QStringLiteral("tuning-chart-title"))->text(), QStringLiteral("Roll Attitude"));

    // Automatic was chosen before this loop, yet these two tabs must fall back to the manual
    // controls. The order also matters afterwards: the loop ends on the position tab, and the
    // vertical axis check below relies on that for its title.
    for (const char* tab : {"tuning-tab-velocity", "tuning-tab-position"}) {
        tap(key(*view, QString::fromLatin1(tab)));
        EXPECT_FALSE(shown(*view, QStringLiteral("tuning-use-auto"))) << tab;
        EXPECT_FALSE(shown(*view, QStringLiteral("tuning-auto-mode"))) << tab;
        EXPECT_FALSE(shown(*view, QStringLiteral("autotune-start"))) << tab;
        EXPECT_TRUE(shown(*view, QStringLiteral("tuning-unlock"))) << tab;
        EXPECT_TRUE(shown(*view, QStringLiteral("tuning-axis-horizontal"))) << tab;
    }
    tap(key(*view, QStringLiteral("tuning-axis-vertical")));
    EXPECT_EQ(view->tuning()->state().axis(), TuningAxis::vertical);
    EXPECT_EQ(key<QLabel>(*view, QStringLiteral("tuning-chart-title"))->text(), QStringLiteral("Vertical Position"));
}

TEST_F(PidTuningViewTest, ASettingChangeWaitsAsAPendingEdit) {
    open();
    // The key belongs to the setting's row, so the combo box has to be looked up inside it.
    auto* airmode = key(*view, QStringLiteral("tuning-setting-MC_AIRMODE"))->findChild<QComboBox*>();
    ASSERT_NE(airmode, nullptr);
    // Setting the index in code does not emit activated, which Qt sends for a user's choice, so
    // the signal is emitted by hand to stand for the click.
    airmode->setCurrentIndex(1);
    emit airmode->activated(1);
    pump();
    // The change is held in the bloc's pending values with no write to the vehicle, in contrast to
    // a gain step, which goes out at once.
    EXPECT_EQ(bloc->state().pending.value(QStringLiteral("MC_AIRMODE")), 1.0);
    EXPECT_TRUE(repo->writes.empty());
}

// One state is changed step by step, so earlier conditions still hold when the next is added. That
// shows the precedence: a feed failure comes first, then a stopped chart without data says
// nothing, then a stream failure, and last the plain waiting text.
TEST(TuningChartMessageTest, InTheOrderOfItsRules) {
    PidTuningState state = PidTuningState::initial(std::nullopt);
    EXPECT_EQ(tuningChartMessage(state), QStringLiteral("等待飛控資料…若一直沒有資料，按 Stop 再按 Start 重新要求。"));
    state.streamFailure = Failure::link(QStringLiteral("not connected"));
    EXPECT_TRUE(tuningChartMessage(state)->startsWith(QStringLiteral("無法要求飛控提高資料頻率（")));
    EXPECT_TRUE(tuningChartMessage(state)->endsWith(QStringLiteral("）。圖表會以飛控原本的頻率更新。")));
    // The stream failure is still set here, but a stopped run hides its message.
    state.running = false;
    EXPECT_EQ(tuningChartMessage(state), std::nullopt);  // stopped and empty: nothing
    state.feedFailure = Failure::unsupported(QStringLiteral("control state"));
    EXPECT_EQ(tuningChartMessage(state), tuningFailureText(*state.feedFailure));  // whatever the run state
}

TEST_F(PidTuningViewTest, TheChartFollowsTheStreamAndTheRunButtons) {
    open();
    auto* chart = key<TuningChart>(*view, QStringLiteral("tuning-chart"));
    // The samples are 4 ms apart, from 1,000,000 to 1,396,000 microseconds. They span just 0.396
    // s, so the full hundred should still be on the chart.
    for (int i = 0; i < 100; ++i) source->statesController.add(rollRate(1'000'000 + i * 4'000, 0.01 * i));
    pump();
    EXPECT_EQ(chart->samples().size(), 100);
    tap(key(*view, QStringLiteral("tuning-chart-run")));
    EXPECT_FALSE(view->tuning()->state().running);
    EXPECT_EQ(key<TuningGreyButton>(*view, QStringLiteral("tuning-chart-run"))->text(), QStringLiteral("Start"));
    // Clearing has to work while the run is stopped, as it is after the tap above.
    tap(key(*view, QStringLiteral("tuning-chart-clear")));
    EXPECT_TRUE(chart->samples().isEmpty());
}

// Starts with neither condition, then has armed alone, then both, and finally takes armed away
// again, so neither flag is enough by itself.
TEST_F(PidTuningViewTest, TheArmedNoticeNeedsBothArmedAndUnlocked) {
    open();
    EXPECT_FALSE(shown(*view, QStringLiteral("tuning-armed-notice")));
    arm(true);
    EXPECT_FALSE(shown(*view, QStringLiteral("tuning-armed-notice")));
    unlock();
    EXPECT_TRUE(shown(*view, QStringLiteral("tuning-armed-notice")));
    arm(false);
    EXPECT_FALSE(shown(*view, QStringLiteral("tuning-armed-notice")));
}

TEST_F(PidTuningViewTest, UnlockFillsTheClipboardAndAStepIsWrittenAtOnce) {
    open();
    unlock();
    EXPECT_EQ(view->tuning()->state().clipboard.value(QStringLiteral("MC_ROLL_P")), 6.5);  // other controllers too
    tap(key(*view, QStringLiteral("tuning-inc-") + K));
    ASSERT_EQ(repo->writes.size(), 1U);
    EXPECT_EQ(repo->writes[0].name, K);
    // From 1.0 the step gives 1.05. At this starting value a step of 0.05 and one of five percent
    // look the same, so the check does not tell them apart.
    EXPECT_DOUBLE_EQ(repo->writes[0].value, 1.05);
    EXPECT_EQ(key<QLabel>(*view, QStringLiteral("tuning-status-") + K)->text(), QStringLiteral("已送出，等待飛控確認…"));
    // Sending the write is not enough for the confirmed text; it appears once the vehicle answers
    // with the value, and the undo button is checked after that.
    repo->answer(1.05);
    EXPECT_EQ(key<QLabel>(*view, QStringLiteral("tuning-status-") + K)->text(), QStringLiteral("飛控已確認"));
    EXPECT_TRUE(shown(*view, QStringLiteral("tuning-undo-") + K));
}

TEST_F(PidTuningViewTest, AutotuneStartsOnlyAfterTheWarningOnAnArmedVehicle) {
    open();
    tap(key(*view, QStringLiteral("tuning-use-auto")));
    // The pointer is kept for the whole test, so the start button must be updated in place when
    // the state changes and not be rebuilt. Its readiness is read through hasAction, which follows
    // the armed state and a running autotune.
    auto* start = key<TuningGreyButton>(*view, QStringLiteral("autotune-start"));
    EXPECT_FALSE(start->hasAction());
    EXPECT_TRUE(showsText(*view, QStringLiteral("載具解鎖並起飛後才能開始。")));
    arm(true);
    ASSERT_TRUE(start->hasAction());

    tap(start);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->windowTitle(), QStringLiteral("Start AutoTune"));
    EXPECT_EQ(dialog()->focusWidget(), key(*dialog(), QStringLiteral("cancel")));
    // Cancelling must send nothing and leave the button usable, which the second tap below then
    // proves.
    tap(key(*dialog(), QStringLiteral("cancel")));
    pump();
    EXPECT_TRUE(source->autotuneRequests.empty());

    tap(start);
    ASSERT_NE(dialog(), nullptr);
    // Sliding to the end is what sends the request. While it runs, start loses its action and the
    // manual choice is disabled, so the user cannot switch over in the middle of a tune.
    slideToTheEnd(dialog()->slide());
    pump();
    EXPECT_EQ(source->autotuneRequests.size(), 1U);
    EXPECT_EQ(view->autotune()->state().status, AutotuneStatus::running);
    EXPECT_FALSE(start->hasAction());
    EXPECT_FALSE(key(*view, QStringLiteral("tuning-use-manual"))->isEnabled());
    EXPECT_EQ(key<QLabel>(*view, QStringLiteral("autotune-status"))->text(),
              QStringLiteral("Autotune：已送出，等待飛控回應…"));

    // The outcome still says running, but with progress at 100 the holder ends in succeeded.
    // Completion is therefore taken from the progress as well as from the outcome.
    source->acksController.add(AutotuneAckModel{1, 1, AutotuneReply{AutotuneOutcome::running, 100}});
    pump();
    EXPECT_EQ(view->autotune()->state().status, AutotuneStatus::succeeded);
    EXPECT_TRUE(start->hasAction());
    EXPECT_TRUE(key(*view, QStringLiteral("tuning-use-manual"))->isEnabled());
    EXPECT_TRUE(shown(*view, QStringLiteral("autotune-refresh")));
    // The refresh offered after success sends the configuration back to loading, so the page reads
    // the parameters again.
    tap(key(*view, QStringLiteral("autotune-refresh")));
    EXPECT_EQ(bloc->state().status, VehicleConfigStatus::loading);
}

TEST_F(PidTuningViewTest, TheModeSwitchAsksBeforeItGoesOnButNotWhenItGoesOff) {
    open();
    auto* check = key<AutoModeCheck>(*view, QStringLiteral("tuning-auto-mode"));
    // The switch must stay off in the state while the dialog is open; it turns on after the slide,
    // and rejecting the dialog leaves it off.
    tap(check);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_FALSE(view->tuning()->state().autoModeSwitch);
    dialog()->reject();
    pump();
    EXPECT_FALSE(view->tuning()->state().autoModeSwitch);
    EXPECT_FALSE(shown(*view, QStringLiteral("tuning-current-mode")));

    tap(check);
    slideToTheEnd(dialog()->slide());
    pump();
    EXPECT_TRUE(view->tuning()->state().autoModeSwitch);
    EXPECT_TRUE(check->isChecked());
    // The dash is what currentFlightModeText gives when it finds no vehicle to read a mode from.
    EXPECT_EQ(key<QLabel>(*view, QStringLiteral("tuning-current-mode"))->text(), QStringLiteral("目前飛行模式：—"));

    // Turning off takes effect without a dialog. The null check works because pump() has already
    // deleted the confirmed one. Switching on and off sends no mode change by itself.
    tap(check);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_FALSE(view->tuning()->state().autoModeSwitch);
    EXPECT_TRUE(telemetry->modeChanges.empty());
}

TEST(AutotuneTextsTest, FailureTextsByReasonAndKind) {
    // For notSent the kind of failure picks the text, and a timeout or a missing failure shares
    // the general line. The noReply and refused rows carry no failure, so their text comes from
    // the reason alone.
    const struct {
        AutotuneFailureReason reason;
        std::optional<Failure> failure;
        const char* text;
    } cases[] = {
        {AutotuneFailureReason::notSent, Failure::invalidInput(QStringLiteral("x")),
         "無法開始：載具尚未解鎖，自動調參要在飛行中進行"},
        {AutotuneFailureReason::notSent, Failure::unsupported(QStringLiteral("x")),
         "無法開始：這架載具或這個版本的核心不支援以指令自動調參（僅 PX4）"},
        {AutotuneFailureReason::notSent, Failure::link(QStringLiteral("x")), "無法送出：連線中斷"},
        {AutotuneFailureReason::notSent, Failure::timeout(QStringLiteral("x")), "無法送出自動調參指令"},
        {AutotuneFailureReason::notSent, std::nullopt, "無法送出自動調參指令"},
        {AutotuneFailureReason::noReply, std::nullopt, "飛控沒有回應，已停止查詢進度；飛控上的自動調參可能仍在進行"},
        {AutotuneFailureReason::refused, std::nullopt, "Autotune：飛控拒絕或不支援這個指令"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(autotuneFailureText(AutotuneState::failed(std::nullopt, std::nullopt, c.reason, c.failure)),
                  QString::fromUtf8(c.text));
    }
    // A null QString compares equal to an empty one, so either result passes for a state that has
    // not failed.
    EXPECT_EQ(autotuneFailureText(AutotuneState{}), QString());
    EXPECT_EQ(autotunePhaseText(AutotunePhase::waitForDisarm), QStringLiteral("等待上鎖：請降落並上鎖，飛控才會套用新的增益"));
}

TEST(AutoModeTextsTest, StatusLinesAndTheCurrentMode) {
    EXPECT_EQ(tuningModeStatusText(TuningModeStatus::unavailable, QStringLiteral("HOLD"), std::nullopt),
              QStringLiteral("沒有切換：這架載具沒有回報 HOLD 模式。"));
    EXPECT_EQ(tuningModeStatusText(TuningModeStatus::failed, QStringLiteral("STABILIZED"), std::nullopt),
              QStringLiteral("切換到 STABILIZED 失敗：無法送出。"));
    EXPECT_EQ(tuningModeStatusText(TuningModeStatus::none, std::nullopt, std::nullopt), QString());
    TelemetryState telemetry;
    EXPECT_EQ(currentFlightModeText(&telemetry, 1), QStringLiteral("—"));
    EXPECT_EQ(currentFlightModeText(nullptr, 1), QStringLiteral("—"));
    DroneStatus drone;
    drone.systemId = 1;
    EXPECT_EQ(currentFlightModeText(&telemetry, 1), QStringLiteral("—"));
    drone.flightMode = QStringLiteral("HOLD");
    // The map returned by with() is assigned back, and the drone is stored under 1, the same
    // number the lookup below asks for.
    telemetry.vehicles = telemetry.vehicles.with(1, drone);
    EXPECT_EQ(currentFlightModeText(&telemetry, 1), QStringLiteral("HOLD"));
}

}  // namespace
}  // namespace kestrix
