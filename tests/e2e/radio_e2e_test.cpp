// The flight-modes and radio views over the real core against the simulated PX4 vehicle: the
// transmitter is moved through the simulator, its channels reach the views as the vehicle's
// RC_CHANNELS, and a calibration run through the radio view ends in pending edits only.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "event_wait.h"
#include "mission_param_rig.h"
#include "parameters/parameter_use_cases.h"
#include "parameters/vehicle_parameter_repository_impl.h"
#include "telemetry/telemetry_bloc.h"
#include "telemetry/telemetry_repository_impl.h"
#include "vehicle_config_over_rig.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/flight_modes/flight_modes_view.h"
#include "vehicle_setup/radio/radio_calibration_cubit.h"
#include "vehicle_setup/radio/radio_view.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;

// Answers each command with success at once and sends nothing to the simulated vehicle, so a
// calibration built over it has no way to the vehicle through this interface.
class Maintenance final : public VehicleMaintenanceRepository {
  public:
    QCoro::Task<Result<void>> reboot(VehicleTarget) override { co_return Result<void>{}; }
    QCoro::Task<Result<void>> resetParametersToDefaults(VehicleTarget) override { co_return Result<void>{}; }
    QCoro::Task<Result<void>> setRcCalibrating(VehicleTarget, bool) override { co_return Result<void>{}; }
};

// Loads default-constructed settings and drops what is saved, so a run does not depend on what an
// earlier one stored.
class DefaultSettings final : public RadioDisplaySettingsRepository {
  public:
    QCoro::Task<Result<RadioDisplaySettings>> load() override { co_return RadioDisplaySettings{}; }
    QCoro::Task<Result<void>> save(RadioDisplaySettings) override { co_return Result<void>{}; }
};

class RadioEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override { open(sim::Autopilot::px4); }
    // Shared by the SetUp of both fixtures, which differ in the autopilot alone. A failed
    // assertion here leaves the later members null. googletest then skips the test body but still
    // runs TearDown.
    void open(sim::Autopilot autopilot) {
        sim::VehicleConfig config;
        config.autopilot = autopilot;
        const AutopilotKind kind = autopilot == sim::Autopilot::px4 ? AutopilotKind::px4 : AutopilotKind::arduPilot;
        link = rig.addVehicle(config);
        ASSERT_TRUE(rig.startAndWaitForVehicles());
        setup = vehicleConfigOverRig(rig, VehicleTarget{link, 1, kind, {}});
        setup->add(VehicleConfigStarted{});
        // The rig owns the data source and outlives the repository.
        const std::shared_ptr<MavlinkDataSource> main{rig.missions().get(), [](MavlinkDataSource*) {}};
        const auto vehicles = std::make_shared<TelemetryRepositoryImpl>(main);
        table = std::make_shared<TelemetryBloc>(
            std::make_shared<GetTelemetryStream>(vehicles), std::make_shared<GetFlightModeStream>(vehicles),
            std::make_shared<SetFlightMode>(vehicles), std::make_shared<SendMissionRun>(vehicles),
            std::make_shared<GetMissionRunAckStream>(vehicles));
        table->add(TelemetrySubscriptionRequested{});
        // The views work from the vehicle's parameters, so the tests begin once these are read.
        // Telemetry is not waited for here; each test waits for the channel values it needs.
        ASSERT_TRUE(waitUntil([&] { return setup->state().status == VehicleConfigStatus::ready; }, 30s));
    }
    // Either holder can still be null when open() stopped at an assertion, hence the checks.
    void TearDown() override {
        if (table) table->close();
        if (setup) setup->close();
    }
    // Pairs a getter for the current state with the stream of later ones. The getter holds its own
    // share of the holder, so it stays valid for as long as a view keeps it.
    LiveTelemetry live() {
        return {[t = table] { return t->state(); }, table->stream()};
    }
    // Channels count from 1, as in the views: channel 5 here is the CH5 of the label.
    void moveStick(int channel, std::uint16_t pwm) {
        rig.withVehicle(0, [&](sim::Vehicle& v) { v.set_rc_channel(channel, pwm); });
    }
    // A running total of the PARAM_SET messages the vehicle has received, so it means something
    // only against an earlier reading.
    std::size_t paramSets() {
        return rig.withVehicle(0, [](sim::Vehicle& v) { return v.received_count(mavlink::ParamSet::kId); });
    }

    // Declared first and so destroyed last: the telemetry repository holds the rig's data source
    // through a pointer that does not own it.
    MissionParamRig rig;
    int link = 0;
    std::shared_ptr<VehicleConfigBloc> setup;
    std::shared_ptr<TelemetryBloc> table;
};

TEST_F(RadioEndToEnd, MovingTheModeSwitchMovesTheHighlight) {
    FlightModesView view(setup.get(), live());
    view.resize(1280, 800);
    view.show();
    // Looked up anew at each call. The result may be null at first, so the first wait checks it
    // before reading the text.
    auto position = [&] { return view.findChild<QLabel*>("flight-mode-position"); };
    auto slotColour = [&](int i) {
        return view.findChild<QWidget*>(QStringLiteral("flight-mode-slot-%1").arg(i))->findChild<QLabel*>()->styleSheet();
    };
    moveStick(5, 1000);
    // The bracket after the digit ends the slot number, so a longer number beginning with 1 would
    // not match.
    ASSERT_TRUE(waitUntil([&] { return position() && position()->text().contains("Flight Mode 1（"); }, 5s))
        << (position() ? position()->text().toStdString() : "");
    EXPECT_EQ(position()->text(), QStringLiteral("開關位置：Flight Mode 1（CH5 1000 µs）"));
    EXPECT_TRUE(slotColour(1).contains("#ffe600"));
    moveStick(5, 1640);
    ASSERT_TRUE(waitUntil([&] { return position()->text().contains("1640"); }, 5s));
    // An even split of 1000 to 2000 into six would put 1640 in the fourth band (640 / 166.7 =
    // 3.8), so the expected 5 tells the autopilot's own rule from a plain division.
    EXPECT_EQ(position()->text(), QStringLiteral("開關位置：Flight Mode 5（CH5 1640 µs）"));
    EXPECT_TRUE(slotColour(5).contains("#ffe600"));
    // Checked along with slot 5, so that the highlight has moved and not merely spread.
    EXPECT_FALSE(slotColour(1).contains("#ffe600"));
}

// Replaces the base SetUp instead of adding to it, so one vehicle is opened and it is an
// ArduPilot.
class ArduPilotRadioEndToEnd : public RadioEndToEnd {
  protected:
    void SetUp() override { open(sim::Autopilot::ardupilot); }
};

// ArduPilot's fixed bands: 1231 µs is the second position, 1750 µs the sixth.
TEST_F(ArduPilotRadioEndToEnd, MovingTheModeSwitchMovesTheHighlight) {
    FlightModesView view(setup.get(), live());
    view.resize(1280, 800);
    view.show();
    auto position = [&] { return view.findChild<QLabel*>("flight-mode-position"); };
    // The lowest value of the second band: 1230 would still be the first position. In the same way
    // 1750 below is the lowest value of the sixth.
    moveStick(5, 1231);
    ASSERT_TRUE(waitUntil([&] { return position() && position()->text().contains("1231"); }, 5s))
        << (position() ? position()->text().toStdString() : "");
    EXPECT_EQ(position()->text(), QStringLiteral("開關位置：Flight Mode 2（CH5 1231 µs）"));
    moveStick(5, 1750);
    ASSERT_TRUE(waitUntil([&] { return position()->text().contains("1750"); }, 5s));
    EXPECT_EQ(position()->text(), QStringLiteral("開關位置：Flight Mode 6（CH5 1750 µs）"));
}

// Each hold is a real second: the settle time is measured on the core's record stamps.
TEST_F(RadioEndToEnd, ACalibrationRunThroughTheRadioViewEndsInPendingEditsOnly) {
    // Declared before the view, which keeps a plain pointer to it, so the view is destroyed first.
    RadioCalibrationCubit radio(std::make_shared<Maintenance>(), std::make_shared<DefaultSettings>(),
                                setup->state().target);
    RadioView view(setup.get(), &radio, live());
    view.resize(1280, 800);
    view.show();
    auto* calibrate = view.findChild<QPushButton*>("radio-calibrate");
    // A click on a disabled button does nothing, so the run could not begin before this.
    ASSERT_TRUE(waitUntil([&] { return calibrate->isEnabled(); }, 5s));
    // Neither this nor the prompt lookup checks for a missing label, so both are first used after
    // the click on the calibrate button.
    auto step = [&] { return view.findChild<QLabel*>("radioCalibrationStep")->text(); };
    auto prompt = [&] { return view.findChild<QLabel*>("radioCalibrationPrompt")->text(); };
    // Taken before the run begins, so a write sent at any point of it would show in the comparison
    // at the end.
    const std::size_t writesBefore = paramSets();

    calibrate->click();
    EXPECT_EQ(step(), QStringLiteral("步驟 1 / 11"));
    view.findChild<QPushButton*>("radio-next")->click();
    EXPECT_EQ(step(), QStringLiteral("步驟 2 / 11"));
    EXPECT_EQ(prompt(), QStringLiteral("把 Throttle（左搖桿上下）推到最上，停住不動。"));
    moveStick(3, 1300);  // 300 µs from where the throttle rests: not found
    // Longer than the one second a hold needs, so the step stays at 2 because the move was too
    // small and not because the hold was too short.
    pause(1500ms);
    EXPECT_EQ(step(), QStringLiteral("步驟 2 / 11"));

    // One stick position and the step label expected once it has been held. A null step marks a
    // return to the middle that completes nothing.
    struct Move {
        int channel;
        std::uint16_t pwm;
        const char* step;
    };
    // For example, channel 3 held at 1950 completes step 2 and shows step 3, and 1050 then shows
    // step 4. Channels 4 and 1 go back to 1500 before the next stick moves, while the return of
    // channel 2 to 1510 is a step of its own and leads to step 11.
    const Move moves[] = {{3, 1950, "步驟 3 / 11"}, {3, 1050, "步驟 4 / 11"}, {4, 1980, "步驟 5 / 11"},
                          {4, 1020, "步驟 6 / 11"}, {4, 1500, nullptr},       {1, 1990, "步驟 7 / 11"},
                          {1, 1010, "步驟 8 / 11"}, {1, 1500, nullptr},       {2, 1960, "步驟 9 / 11"},
                          {2, 1040, "步驟 10 / 11"}, {2, 1510, "步驟 11 / 11"}};
    for (const Move& m : moves) {
        moveStick(m.channel, m.pwm);
        if (!m.step) {
            pause(300ms);
            continue;
        }
        // The run moves on by itself once the stick has settled, with no press of Next; the limit
        // leaves room for the one second hold.
        ASSERT_TRUE(waitUntil([&] { return step() == QString::fromUtf8(m.step); }, 4s))
            << m.step << " now " << step().toStdString() << " " << prompt().toStdString();
    }
    EXPECT_EQ(prompt(), QStringLiteral("把所有開關與旋鈕都撥到兩端（每個至少來回一次），然後按 Next。"));
    // The last step has no stick position to detect, so it is ended by hand.
    view.findChild<QPushButton*>("radio-next")->click();
    ASSERT_TRUE(waitUntil([&] { return !setup->state().pending.isEmpty(); }, 2s));
    EXPECT_TRUE(prompt().startsWith(QStringLiteral("校正完成，結果已加入下方的待套用修改（共 ")));
    EXPECT_EQ(setup->state().pending.value("RC_CHAN_CNT"), 16);
    EXPECT_EQ(setup->state().pending.value("RC3_MIN"), 1050);
    // The throttle's trim is its low end, not a middle: both values come from the 1050 hold, and
    // the rejected 1300 leaves no trace.
    EXPECT_EQ(setup->state().pending.value("RC3_TRIM"), 1050);
    // Gives a stray write time to arrive; counting at once could miss it.
    pause(300ms);
    EXPECT_EQ(paramSets(), writesBefore);  // nothing reaches the vehicle before the slide
}

}  // namespace
}  // namespace kestrix::e2e
