// The PX4 tuning page inside the setup page, over the real core against the simulated PX4
// (20 times real time): the live chart moves, a gain step is written to the vehicle, the chart's
// Start switches the flight mode, and the autotune started from the page runs to its end.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "core/fake_clock.h"
#include "core/slide_to_confirm.h"
#include "event_wait.h"
#include "mavlink/enums.h"
#include "mission_param_rig.h"
#include "native/tuning_telemetry_ffi_data_source.h"
#include "parameters/parameter_use_cases.h"
#include "parameters/vehicle_parameter_repository_impl.h"
#include "screenshot_support.h"
#include "telemetry/telemetry_bloc.h"
#include "telemetry/telemetry_repository_impl.h"
#include "tuning/setup_tuning_views_factory.h"
#include "tuning/autotune/autotune_cubit.h"
#include "tuning/chart/tuning_chart.h"
#include "tuning/controls/tuning_controls.h"
#include "tuning/pid/pid_tuning_cubit.h"
#include "tuning/px4/pid_tuning_view.h"
#include "tuning/px4/tuning_confirm_dialog.h"
#include "tuning/telemetry/tuning_telemetry_repository_impl.h"
#include "vehicle_config_over_rig.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/page/vehicle_config_page.h"
#include "widget_test_support.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;

const QString K = QStringLiteral("MC_ROLLRATE_K");

// Drags the slide to its end, which confirms it, and then gives the resulting events a moment to
// be handled. A slide that was not found ends the helper before it is used.
void slideToTheEnd(SlideToConfirm* slide) {
    ASSERT_NE(slide, nullptr);
    test::dragToTheEnd(slide);
    pause(50ms);
}

void tap(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    // A control that is hidden, for instance on another tab, fails here under its object name
    // instead of as a missing effect much later.
    ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    pause(20ms);
}

// Builds the whole chain from the simulated vehicle up to the tuning section. Nothing but the
// theme and the clock is usable until open() has run, and each test calls it first with its own
// speed. Tests then press controls by object name, and check the outcome in the page's state, in
// its labels or in the vehicle itself.
class PidTuningPageEndToEnd : public ::testing::Test {
  protected:
    // Fast streams need real time: the simulated vehicle sends a stream at most once per step.
    void open(double speedup) {
        // The rig is made here and not as a plain member because its speed differs by test: 1 for
        // the live charts, 20 for the mode switch and the autotune.
        rig = std::make_unique<MissionParamRig>(systemClock(), speedup);
        sim::VehicleConfig config;
        config.autopilot = sim::Autopilot::px4;
        link = rig->addVehicle(config);
        tuningSource = std::make_shared<TuningTelemetryFfiDataSource>(rig->session());
        // The lambda keeps its own shared pointer to the source, so it does not reach back into
        // the fixture.
        tuningRepository = std::make_shared<TuningTelemetryRepositoryImpl>([source = tuningSource] { return source; });
        telemetryRepository = std::make_shared<TelemetryRepositoryImpl>(rig->missions());
        telemetry = std::make_shared<TelemetryBloc>(
            std::make_shared<GetTelemetryStream>(telemetryRepository),
            std::make_shared<GetFlightModeStream>(telemetryRepository),
            std::make_shared<SetFlightMode>(telemetryRepository), std::make_shared<SendMissionRun>(telemetryRepository),
            std::make_shared<GetMissionRunAckStream>(telemetryRepository));
        // Listening before the vehicle talks, as the program does: its modes come only once.
        telemetry->add(TelemetrySubscriptionRequested{});
        ASSERT_TRUE(rig->startAndWaitForVehicles());
        // The page works on the vehicle as the vehicle table knows it, with its modes.
        ASSERT_TRUE(waitUntil(
            [&] {
                // The lookup gives null until the vehicle is in the table, and the vehicle may be
                // there before its modes are. Both are needed, since the modes are copied into the
                // target just below and would otherwise be missing there.
                const DroneStatus* drone = telemetry->state().vehicles.find(1);
                return drone && !drone->availableModes.empty();
            },
            10s));
        const DroneStatus* drone = telemetry->state().vehicles.find(1);
        VehicleTarget target{link, 1, AutopilotKind::px4, {}};
        target.availableModes = QList<FlightModeChoice>(drone->availableModes.begin(), drone->availableModes.end());

        std::shared_ptr<VehicleConfigBloc> bloc = vehicleConfigOverRig(*rig, target);
        // Taken before the move, which leaves the local pointer empty. It does not own the bloc,
        // so it must not be used once the page is gone.
        setup = bloc.get();
        page = std::make_unique<VehicleConfigPage>(std::move(bloc));
        // The views are set before the section is opened. The autotune runs on the fake clock
        // given here, so its time moves only when a test moves it.
        page->setTuningViews(setupTuningViews(TuningServices{
            tuningRepository, std::make_shared<SetFlightMode>(telemetryRepository), telemetry, &autotuneClock}));
        page->resize(1280, 800);
        page->show();
        ASSERT_TRUE(waitUntil([&] { return setup->state().status == VehicleConfigStatus::ready; }, 30s));
        // Through the sidebar, as the operator opens it, once the rebuilt rows show.
        ASSERT_TRUE(waitUntil(
            [&] {
                auto* row = page->findChild<QPushButton*>(QStringLiteral("side-PID Tuning"));
                return row && row->isVisible();
            },
            5s));
        // The button is looked up again instead of kept from the wait, because the sidebar's rows
        // are rebuilt and an old pointer could refer to a deleted row.
        tap(page->findChild<QPushButton*>(QStringLiteral("side-PID Tuning")));
        // The cast gives null if another section is showing, so the assertions below also prove
        // that the tap opened the right one.
        view = qobject_cast<PidTuningView*>(page->sectionView());
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->tuning(), nullptr);
    }

    ~PidTuningPageEndToEnd() override {
        // The page goes first, while the blocs and services it works with still exist. Telemetry
        // is closed after that, if open() got far enough to create it.
        page.reset();
        if (telemetry) telemetry->close();
    }

    // Finds a child of the page by object name and type. A function that returns a value cannot
    // use a fatal assertion, so a missing key is recorded as a failure and returned as null.
    template <typename W = QWidget>
    W* key(const QString& name) {
        auto* found = page->findChild<W*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // Reads the parameter from the simulated vehicle, bypassing the page. A missing name gives -1.
    double vehicleValue(const QString& name) {
        return rig->withVehicle(0, [&](sim::Vehicle& v) { return v.params().get_or(name.toStdString(), -1); });
    }

    void screenshot(const char* name) {
        pause(50ms);
        test::saveScreenshot(page->grab().toImage(), name);
    }

    test::DarkTheme theme;
    // Members are destroyed in reverse order, so the rig outlives the sources, repositories and
    // page that are built on its session.
    std::unique_ptr<MissionParamRig> rig;
    int link = 0;
    // Declared before the page because the tuning services hold its address.
    FakeClock autotuneClock;
    std::shared_ptr<TuningTelemetryFfiDataSource> tuningSource;
    std::shared_ptr<TuningTelemetryRepository> tuningRepository;
    std::shared_ptr<TelemetryRepositoryImpl> telemetryRepository;
    std::shared_ptr<TelemetryBloc> telemetry;
    VehicleConfigBloc* setup = nullptr;
    std::unique_ptr<VehicleConfigPage> page;
    PidTuningView* view = nullptr;
};

TEST_F(PidTuningPageEndToEnd, LiveChartsMoveAndAGainStepIsWrittenToTheVehicle) {
    // A fatal assertion inside open() only leaves open(). The wrapper makes the test stop as well,
    // before it uses pointers that were not set.
    ASSERT_NO_FATAL_FAILURE(open(1));
    auto* chart = key<TuningChart>(QStringLiteral("tuning-chart"));
    ASSERT_TRUE(waitUntil([&] { return chart->samples().size() > 20; }, 10s));
    const double first = chart->samples().last().time;
    // A full chart could also be a frozen one, so the newest sample has to move on by more than
    // 0.5 in its own time. The list is tested for being empty first because last() needs an
    // element.
    ASSERT_TRUE(waitUntil([&] { return !chart->samples().isEmpty() && chart->samples().last().time > first + 0.5; }, 10s));
    screenshot("pid_tuning_rate_roll.png");

    tap(key(QStringLiteral("tuning-tab-attitude")));
    ASSERT_TRUE(waitUntil([&] { return chart->samples().size() > 20; }, 10s));
    EXPECT_EQ(key<QLabel>(QStringLiteral("tuning-chart-title"))->text(), QStringLiteral("Roll Attitude"));
    tap(key(QStringLiteral("tuning-axis-pitch")));
    ASSERT_TRUE(waitUntil([&] { return chart->samples().size() > 20; }, 10s));
    screenshot("pid_tuning_attitude_pitch.png");
    // Velocity and position are only opened and photographed; no samples are awaited there.
    tap(key(QStringLiteral("tuning-tab-velocity")));
    screenshot("pid_tuning_velocity.png");
    tap(key(QStringLiteral("tuning-tab-position")));
    screenshot("pid_tuning_position.png");

    tap(key(QStringLiteral("tuning-tab-rate")));
    // Read before the controls are unlocked, as the reference for both the clipboard and the step.
    const double before = vehicleValue(K);
    slideToTheEnd(key<SlideToConfirm>(QStringLiteral("tuning-unlock")));
    ASSERT_TRUE(setup->state().tuningUnlocked);
    // Unlocking puts the current gains on the clipboard, so it has to hold the value from before
    // the first change.
    EXPECT_DOUBLE_EQ(view->tuning()->state().clipboard.value(K), before);
    tap(key(QStringLiteral("tuning-inc-") + K));
    auto* status = key<QLabel>(QStringLiteral("tuning-status-") + K);
    // The vehicle is read only after the label reports the confirmation. Reading straight after
    // the tap could still give the old value.
    ASSERT_TRUE(waitUntil([&] { return status->text() == QStringLiteral("飛控已確認"); }, 10s)) << status->text().toStdString();
    // One tap adds 0.05, so a gain of 1.0 becomes 1.05. The tolerance covers single precision,
    // where 1.05 is stored about 0.00000005 too low.
    EXPECT_NEAR(vehicleValue(K), before + 0.05, 1e-6);
    EXPECT_TRUE(key(QStringLiteral("tuning-undo-") + K)->isVisible());
    screenshot("pid_tuning_gain_written.png");
    // Nothing waits in the pending bar: gains are written at once.
    EXPECT_TRUE(setup->state().pending.isEmpty());
}

TEST_F(PidTuningPageEndToEnd, StartSwitchesToStabilizedOnceTheSwitchIsConfirmed) {
    ASSERT_NO_FATAL_FAILURE(open(20));
    tap(key(QStringLiteral("tuning-auto-mode")));
    // Tapping the switch changes nothing yet: the mode switching is turned on by the slide in this
    // dialog.
    auto* dialog = page->findChild<TuningConfirmDialog*>();
    ASSERT_NE(dialog, nullptr);
    slideToTheEnd(dialog->slide());
    ASSERT_TRUE(waitUntil([&] { return view->tuning()->state().autoModeSwitch; }, 2s));
    EXPECT_FALSE(view->tuning()->state().running);  // switching on stops the chart first
    // The same button starts and stops the chart. It is stopped at this point, so this tap is a
    // start and asks for STABILIZED.
    tap(key(QStringLiteral("tuning-chart-run")));
    auto* current = key<QLabel>(QStringLiteral("tuning-current-mode"));
    ASSERT_TRUE(waitUntil([&] { return current->text() == QStringLiteral("目前飛行模式：STABILIZED"); }, 10s))
        << current->text().toStdString();
    // This label tells what was sent, the one above which mode the vehicle is in, so request and
    // result are checked separately.
    EXPECT_TRUE(key<QLabel>(QStringLiteral("tuning-mode-status"))->text().startsWith(QStringLiteral("已送出：切換到 STABILIZED")));
    screenshot("pid_tuning_auto_mode.png");
    // The second tap stops the chart, and with the switch on that takes the vehicle to HOLD.
    tap(key(QStringLiteral("tuning-chart-run")));
    ASSERT_TRUE(waitUntil([&] { return current->text() == QStringLiteral("目前飛行模式：HOLD"); }, 10s))
        << current->text().toStdString();
}

TEST_F(PidTuningPageEndToEnd, AutotuneStartedFromThePageRunsToItsEnd) {
    ASSERT_NO_FATAL_FAILURE(open(20));
    tap(key(QStringLiteral("tuning-use-auto")));
    // The button is kept for the whole flight: without an action now, with one once the vehicle is
    // in the air.
    auto* start = key<TuningGreyButton>(QStringLiteral("autotune-start"));
    EXPECT_FALSE(start->hasAction());  // on the ground and disarmed
    screenshot("pid_tuning_autotune_disarmed.png");

    ASSERT_TRUE(outcomeOf(rig->missions()->sendMissionRun(MissionRunCommand::arm, link, 1, 0, 0, 0, 0)).finished);
    // Take-off is sent only after telemetry shows the vehicle armed; a finished arm command alone
    // does not say so.
    ASSERT_TRUE(waitUntil([&] { return telemetry->state().vehicles.find(1)->armed; }, 10s));
    // The page is told about arming by its host, a part the test plays here.
    page->setArmed(true);
    ASSERT_TRUE(outcomeOf(rig->missions()->sendMissionRun(MissionRunCommand::takeoff, link, 1, 0, 0, 20, 0)).finished);
    ASSERT_TRUE(waitUntil(
        [&] {
            // The state is read from the simulated vehicle as a plain number, so the enum is cast
            // to compare the two.
            return rig->withVehicle(0, [](sim::Vehicle& v) { return v.snapshot().landed_state; }) ==
                   static_cast<std::uint8_t>(mavlink::MavLandedState::IN_AIR);
        },
        20s));
    ASSERT_TRUE(start->hasAction());

    tap(start);
    auto* dialog = page->findChild<TuningConfirmDialog*>();
    ASSERT_NE(dialog, nullptr);
    screenshot("pid_tuning_autotune_dialog.png");
    test::saveScreenshot(dialog->grab().toImage(), "pid_tuning_autotune_warning.png");
    slideToTheEnd(dialog->slide());
    AutotuneCubit* autotune = view->autotune();
    // A phase appears once the autotune is under way. From then on the way back to manual tuning
    // has to be blocked, as checked next.
    ASSERT_TRUE(waitUntil([&] { return autotune->state().phase.has_value(); }, 5s));
    EXPECT_FALSE(key(QStringLiteral("tuning-use-manual"))->isEnabled());
    auto* status = key<QLabel>(QStringLiteral("autotune-status"));
    bool shotRunning = false;
    // Each turn moves the autotune's clock by one second and then waits up to 300 ms of real time
    // for an answer, in which the vehicle at 20 times speed lives through about 6 s. The limit of
    // 200 turns keeps a stuck autotune from hanging the test: it ends after at most 60 s of such
    // waiting.
    for (int tick = 0; tick < 200 && autotune->state().status == AutotuneStatus::running; ++tick) {
        const int before = autotune->state().progress.value_or(-1);
        autotuneClock.advance(1s);
        // A turn without any change is allowed, so the result is ignored. The value -1 stands for
        // no progress yet and keeps that apart from a progress of 0.
        waitUntil([&] { return autotune->state().progress.value_or(-1) != before ||
                               autotune->state().status != AutotuneStatus::running; }, 300ms);
        // Takes one picture in the middle of the run; the flag keeps later turns from taking more.
        if (!shotRunning && autotune->state().progress.value_or(0) > 30) {
            shotRunning = true;
            screenshot("pid_tuning_autotune_running.png");
        }
    }
    // The loop also ends when the turns run out or the autotune fails, so the whole state is
    // compared with success here.
    ASSERT_EQ(autotune->state(), AutotuneState::succeeded());
    EXPECT_EQ(status->text(), QStringLiteral("Autotune：完成"));
    EXPECT_TRUE(key(QStringLiteral("tuning-use-manual"))->isEnabled());
    EXPECT_TRUE(key(QStringLiteral("autotune-refresh"))->isVisible());
    screenshot("pid_tuning_autotune_done.png");

    // Reloading replaces the body: the autotune is idle again and manual tuning is shown.
    tap(key(QStringLiteral("autotune-refresh")));
    // Setup has to be ready again and the new body has to have its autotune.
    ASSERT_TRUE(waitUntil([&] { return setup->state().status == VehicleConfigStatus::ready && view->autotune(); }, 30s));
    // Fetched again from the view, since the pointer taken before the reload belonged to the body
    // that was replaced.
    EXPECT_EQ(view->autotune()->state().status, AutotuneStatus::idle);
    EXPECT_FALSE(view->tuning()->state().autoTuning);
}

}  // namespace
}  // namespace kestrix::e2e
