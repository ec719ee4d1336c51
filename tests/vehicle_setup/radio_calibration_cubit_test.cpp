/*
 * Runs the radio calibration cubit against fake repositories and checks the start and end messages
 * sent to the vehicle, the steps of a run and the display settings. Samples carry their own
 * timestamps, so a test moves time forward by hand instead of waiting. A run that sends a start
 * must send just one end, whether it finishes, is cancelled, loses the signal or is closed.
 * Settings are tested with one repository that answers at once and one that answers on demand.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <coroutine>
#include <utility>
#include <optional>

#include "vehicle_setup/radio/radio_calibration_cubit.h"

namespace kestrix {
namespace {

class RecordingMaintenance final : public VehicleMaintenanceRepository {
  public:
    QCoro::Task<Result<void>> reboot(VehicleTarget) override { co_return Result<void>{}; }
    QCoro::Task<Result<void>> resetParametersToDefaults(VehicleTarget) override { co_return Result<void>{}; }
    // Records the request and then refuses it, so every run in these tests also shows that the
    // cubit carries on without the vehicle's consent. The two lists grow together, one entry per
    // call.
    QCoro::Task<Result<void>> setRcCalibrating(VehicleTarget target, bool on) override {
        flags.push_back(on);
        systems.push_back(target.systemId);
        co_return std::unexpected(Failure::unknownNative("refused"));  // a refusal changes nothing
    }
    std::vector<bool> flags;
    std::vector<int> systems;
};

// Loads answer only when the test releases them.
class HeldSettings final : public RadioDisplaySettingsRepository {
  public:
    QCoro::Task<Result<RadioDisplaySettings>> load() override {
        co_await Gate{this};
        co_return stored;
    }
    QCoro::Task<Result<void>> save(RadioDisplaySettings settings) override {
        saved.push_back(settings);
        co_return Result<void>{};
    }
    // Clears the stored handle before resuming, so it cannot be resumed twice and a load that
    // starts during the resumption can store its own. A load must be waiting when this is called.
    void release() { std::exchange(_waiting, {}).resume(); }

    Result<RadioDisplaySettings> stored = RadioDisplaySettings{1, true};
    std::vector<RadioDisplaySettings> saved;

  private:
    struct Gate {
        HeldSettings* owner;
        bool await_ready() const noexcept { return false; }
        // There is a single slot, so only one load may be held at a time.
        void await_suspend(std::coroutine_handle<> h) { owner->_waiting = h; }
        void await_resume() const noexcept {}
    };
    std::coroutine_handle<> _waiting;
};

class ImmediateSettings final : public RadioDisplaySettingsRepository {
  public:
    QCoro::Task<Result<RadioDisplaySettings>> load() override { co_return stored; }
    QCoro::Task<Result<void>> save(RadioDisplaySettings settings) override {
        saved.push_back(settings);
        co_return Result<void>{};
    }
    Result<RadioDisplaySettings> stored = RadioDisplaySettings{1, true};
    std::vector<RadioDisplaySettings> saved;
};

// Member order matters: the cubit is built from the two repositories above it, and the
// subscription comes last so that it is destroyed before the list its callback writes to. The
// callback captures this, so a fixture must stay where it was created.
struct Fixture {
    std::shared_ptr<RecordingMaintenance> maintenance = std::make_shared<RecordingMaintenance>();
    std::shared_ptr<ImmediateSettings> settings = std::make_shared<ImmediateSettings>();
    // System 7 differs from the target's first number, so sending the wrong one would show up in
    // the recorded systems.
    RadioCalibrationCubit cubit{maintenance, settings, VehicleTarget{1, 7, AutopilotKind::arduPilot, {}}};
    std::vector<RadioCalibrationState> states;
    Subscription sub = cubit.stream().listen([this](const RadioCalibrationState& s) { states.push_back(s); });
};

// The third channel rests low at 1000 while the others sit at centre.
const RcSample kCentred = {1500, 1500, 1000, 1500, 1500};

// Holds a channel for a second on the fixture's clock.
void hold(RadioCalibrationCubit& cubit, RcSample& values, std::int64_t& now, int channel, int value) {
    values[channel - 1] = value;
    cubit.sample(values, now += 10'000);
    cubit.sample(values, now += 1'000'000);
}

// Walks through the stick steps in the order the run asks for: channel 3 high then low, and
// channels 4, 1 and 2 high, low and back to centre. The last centre is 1510, so a return need not
// be exact. The values are a copy, while the clock runs on for the caller.
void runToSwitches(RadioCalibrationCubit& cubit, RcSample values, std::int64_t& now) {
    cubit.next();
    for (auto [c, v] : std::vector<std::pair<int, int>>{{3, 1950}, {3, 1050}, {4, 1980}, {4, 1020}, {4, 1500},
                                                        {1, 1990}, {1, 1010}, {1, 1500}, {2, 1960}, {2, 1040},
                                                        {2, 1510}}) {
        hold(cubit, values, now, c, v);
    }
}

TEST(RadioCalibrationCubit, OneStartAndOneEndPerRunAndQuietSamples) {
    Fixture f;
    f.cubit.cancel();  // nothing started: nothing sent
    EXPECT_TRUE(f.maintenance->flags.empty());

    f.cubit.start(kCentred);
    EXPECT_EQ(f.cubit.state().step, RcCalStep::center);
    EXPECT_TRUE(f.cubit.state().canProceed);
    f.cubit.setStickMode(1);  // not during a run
    f.cubit.setCenteredThrottle(true);
    EXPECT_EQ(f.cubit.state().stickMode, 2);
    EXPECT_FALSE(f.cubit.state().centeredThrottle);

    std::int64_t now = 0;
    f.cubit.next();
    // Taken after the step change, so the comparison below counts only what the two identical
    // samples emit.
    const auto emitted = f.states.size();
    f.cubit.sample(kCentred, now += 10'000);  // nothing visible changes
    f.cubit.sample(kCentred, now += 10'000);
    EXPECT_EQ(f.states.size(), emitted);
    f.cubit.start(kCentred);  // already running
    EXPECT_EQ(f.maintenance->flags, std::vector<bool>{true});

    f.cubit.cancel();
    // A cancelled run can be started again; the clock keeps rising and is not reset.
    f.cubit.start(kCentred);
    runToSwitches(f.cubit, kCentred, now);
    ASSERT_EQ(f.cubit.state().step, RcCalStep::switches);
    f.cubit.next();
    EXPECT_EQ(f.cubit.state().step, RcCalStep::done);
    ASSERT_TRUE(f.cubit.state().result);
    f.cubit.dismiss();  // the end went out when the run finished
    f.cubit.close();
    // Two runs give two start and end pairs. The ignored second start, the dismiss and the close
    // add nothing.
    EXPECT_EQ(f.maintenance->flags, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(f.maintenance->systems, (std::vector<int>{7, 7, 7, 7}));
    EXPECT_FALSE(f.cubit.state().step);
}

TEST(RadioCalibrationCubit, LostSignalEndsTheRunOnceAndCloseEndsARunningOne) {
    Fixture f;
    f.cubit.start(kCentred);
    f.cubit.next();
    // Eighteen channels without a value stand for a lost signal, as opposed to channels that
    // merely rest.
    f.cubit.sample(RcSample(18, std::nullopt), 5);
    EXPECT_EQ(f.cubit.state().step, RcCalStep::failed);
    EXPECT_EQ(f.cubit.state().message, "收不到遙控器訊號，校正已停止");
    f.cubit.cancel();
    // The failure has already sent the end, so cancelling afterwards must not send another.
    EXPECT_EQ(f.maintenance->flags, (std::vector<bool>{true, false}));

    Fixture g;
    // Starting without channel values still begins a run and informs the vehicle, but the operator
    // cannot proceed. Closing then has to send the end.
    g.cubit.start({});
    EXPECT_FALSE(g.cubit.state().canProceed);
    g.cubit.close();
    EXPECT_EQ(g.maintenance->flags, (std::vector<bool>{true, false}));
}

TEST(RadioCalibrationCubit, SettingsLoadUnlessTheOperatorChoseMeanwhileAndAreSaved) {
    Fixture f;
    QCoro::waitFor(f.cubit.load());
    EXPECT_EQ(f.cubit.state().stickMode, 1);
    EXPECT_TRUE(f.cubit.state().centeredThrottle);
    f.cubit.setStickMode(3);
    // Mode 3 is ignored and not saved either: the only saved entry comes from the change to mode
    // 2, and it carries the loaded throttle setting along.
    EXPECT_EQ(f.cubit.state().stickMode, 1);
    f.cubit.setStickMode(2);
    EXPECT_EQ(f.settings->saved, (std::vector<RadioDisplaySettings>{{2, true}}));

    auto held = std::make_shared<HeldSettings>();
    RadioCalibrationCubit cubit{std::make_shared<RecordingMaintenance>(), held, VehicleTarget{}};
    // The order is the point here: the load is parked first, the operator chooses, and only then
    // does the stored {1, true} arrive. Mode staying at 2 shows that the whole late answer is
    // dropped, not just the field that was changed.
    auto loading = cubit.load();
    cubit.setCenteredThrottle(true);
    held->release();
    QCoro::waitFor(std::move(loading));
    EXPECT_EQ(cubit.state().stickMode, 2);  // the operator's choice wins
    EXPECT_TRUE(cubit.state().centeredThrottle);

    Fixture failing;
    failing.settings->stored = std::unexpected(Failure::unknownNative("x"));
    QCoro::waitFor(failing.cubit.load());
    // A failed load leaves the default state as it was and reports nothing.
    EXPECT_EQ(failing.cubit.state(), RadioCalibrationState{});
}

}  // namespace
}  // namespace kestrix
