// The autotune state holder over the real core against the simulated PX4: refused on the ground,
// then in flight the phases follow the vehicle's progress until the tune is done. Ticks come from
// a fake clock the test moves; replies travel the loopback link.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "core/fake_clock.h"
#include "event_wait.h"
#include "loopback_rig.h"
#include "mavlink/enums.h"
#include "native/tuning_telemetry_ffi_data_source.h"
#include "tuning/autotune/autotune_cubit.h"
#include "tuning/telemetry/tuning_telemetry_repository_impl.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;
namespace mav = kestrix::mavlink;

class AutotuneHolderEndToEnd : public ::testing::Test {
  protected:
    AutotuneHolderEndToEnd() {
        link = rig.connectAndStartVehicle();
        target.linkId = link;
        target.systemId = 1;
    }

    std::unique_ptr<AutotuneCubit> newCubit() {
        auto cubit = std::make_unique<AutotuneCubit>(repository, target, clock);
        subscriptions.push_back(cubit->stream().listen([this](const AutotuneState& s) { states.push_back(s); }));
        return cubit;
    }

    // One tick, then the vehicle's answer to the request it sent.
    void tickAndWaitForReply() {
        const std::size_t before = states.size();
        clock.advance(1s);
        waitUntil([&] { return states.size() > before; }, 300ms);
    }

    LoopbackRig rig{sim::Autopilot::px4};
    int link = 0;
    VehicleTarget target;
    FakeClock clock;
    std::shared_ptr<TuningTelemetryFfiDataSource> source = std::make_shared<TuningTelemetryFfiDataSource>(rig.session());
    std::shared_ptr<TuningTelemetryRepositoryImpl> repository =
        std::make_shared<TuningTelemetryRepositoryImpl>([this] { return source; });
    std::vector<AutotuneState> states;
    std::vector<Subscription> subscriptions;
};

TEST_F(AutotuneHolderEndToEnd, RefusedOnTheGroundThenProgressesToDoneInFlight) {
    ASSERT_TRUE(waitUntil(
        [&] { return rig.lastTelemetryWith({VehicleState::positionBit, VehicleState::homeBit}).has_value(); },
        5s));
    auto ground = newCubit();
    ground->start();
    ASSERT_TRUE(waitUntil([&] { return ground->state().status == AutotuneStatus::failed; }, 5s));
    EXPECT_EQ(ground->state().reason, AutotuneFailureReason::refused);
    ground->close();

    ASSERT_TRUE(outcomeOf(rig.source().sendMissionRun(MissionRunCommand::arm, link, 1, 0, 0, 0, 0)).finished);
    ASSERT_TRUE(waitUntil([&] { return rig.snapshot().armed; }, 5s));
    ASSERT_TRUE(waitUntil([&] { return rig.finalAck(1).has_value(); }, 5s));
    ASSERT_TRUE(
        outcomeOf(rig.source().sendMissionRun(MissionRunCommand::takeoff, link, 1, 0, 0, 20, 0)).finished);
    ASSERT_TRUE(waitUntil([&] { return rig.snapshot().landed_state == mav::MavLandedState::IN_AIR; }, 10s));

    states.clear();
    auto cubit = newCubit();
    cubit->start();
    ASSERT_TRUE(waitUntil([&] { return cubit->state().phase.has_value(); }, 5s));
    EXPECT_EQ(cubit->state().phase, AutotunePhase::initializing);
    for (int tick = 0; tick < 200 && cubit->state().status == AutotuneStatus::running; ++tick) {
        tickAndWaitForReply();
    }
    EXPECT_EQ(cubit->state(), AutotuneState::succeeded());
    // The progress only went forward, through several phases. (Progress 95 waits for the
    // disarm and the values after it read "in progress" again, so the phases themselves need
    // not come in the order of their names.)
    std::vector<AutotunePhase> phases;
    std::vector<int> progress;
    for (const AutotuneState& s : states) {
        if (s.phase && (phases.empty() || phases.back() != *s.phase)) phases.push_back(*s.phase);
        if (s.progress) progress.push_back(*s.progress);
    }
    ASSERT_GE(phases.size(), 3U);
    EXPECT_EQ(phases.front(), AutotunePhase::initializing);
    EXPECT_EQ(phases.back(), AutotunePhase::succeeded);
    EXPECT_TRUE(std::ranges::is_sorted(progress));
}

}  // namespace
}  // namespace kestrix::e2e
