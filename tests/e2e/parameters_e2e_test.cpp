// Parameter downloads, confirmed writes and vehicle identity through the parameter repository
// and its use cases, over the real core, against simulated PX4 and ArduPilot vehicles.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <chrono>

#include "core/fake_clock.h"
#include "event_wait.h"
#include "mission_param_rig.h"
#include "parameters/parameter_use_cases.h"
#include "parameters/vehicle_parameter_repository_impl.h"
#include "simvehicle/param_table.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;

// Each test runs once per autopilot with a rig of its own. A test first adds its vehicle, then
// starts the rig, and only then builds a use case over the repository. The targets leave the
// autopilot unknown, so what is learned about it has to come from the vehicle.
class ParametersEndToEnd : public ::testing::TestWithParam<sim::Autopilot> {
  protected:
    bool isPx4() const { return GetParam() == sim::Autopilot::px4; }
    sim::VehicleConfig vehicle() const {
        sim::VehicleConfig config;
        config.autopilot = GetParam();
        return config;
    }
    // A real32 parameter of the vehicle's built-in table.
    QString realParameter() const {
        return isPx4() ? QStringLiteral("MPC_XY_CRUISE") : QStringLiteral("WPNAV_SPEED");
    }

    // The clock is the caller's choice: the system clock for real exchanges, a fake one where a
    // timeout has to pass without waiting for it.
    std::shared_ptr<VehicleParameterRepositoryImpl> repositoryOver(MissionParamRig& rig, Clock& clock) {
        auto source = rig.parameters();
        return std::make_shared<VehicleParameterRepositoryImpl>([source] { return source; }, 150ms, 30s,
                                                                clock);
    }

    MissionParamRig rig;
};

TEST_P(ParametersEndToEnd, TheWholeListArrivesOverALossyLink) {
    sim::FaultSettings lossy;
    // With at least 1000 parameters, a loss of 5 % drops about 50 values in a single pass, so a
    // complete list shows that the gaps were filled.
    lossy.loss_percent = 5;
    const int link = rig.addVehicle(vehicle(), lossy);
    ASSERT_TRUE(rig.startAndWaitForVehicles(10s));
    SyncVehicleParameters sync(repositoryOver(rig, systemClock()));

    auto stream = sync.call(VehicleTarget{link, 1, AutopilotKind::unknown, {}});
    ASSERT_TRUE(stream);
    std::vector<ParameterSet> snapshots;
    bool done = false;
    QElapsedTimer timer;
    timer.start();
    // The subscription is declared after the variables its callbacks write to, so it is destroyed
    // before them. Only the last callback sets the flag, so an error alone does not end the wait.
    Subscription subscription =
        stream->listen([&](const ParameterSet& set) { snapshots.push_back(set); }, {}, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }, 30s));
    std::printf("%d parameters with 5 %% loss in %lld ms, %zu snapshots\n", snapshots.back().values().size(),
                static_cast<long long>(timer.elapsed()), snapshots.size());

    const std::size_t expected = sim::ParamTable::defaults(GetParam()).size();
    // Guards the test itself: with a short table the loss might not hit anything.
    ASSERT_GE(expected, 1000u);
    const ParameterSet& last = snapshots.back();
    EXPECT_EQ(last.status(), ParameterSyncStatus::complete);
    EXPECT_EQ(static_cast<std::size_t>(last.values().size()), expected);
    // A value that arrives twice, as can happen when lost ones are asked for again, must not be
    // counted twice.
    EXPECT_EQ(static_cast<std::size_t>(last.received()), expected);
    EXPECT_EQ(static_cast<std::size_t>(last.total()), expected);
    EXPECT_EQ(last.typeOf(realParameter()), ParameterType::real32);
    // Every snapshot but the last must still be loading, so completion is reported once, at the
    // end. Writing i + 1 < size avoids subtracting from an unsigned size, and with a single
    // snapshot the loop does not run.
    for (std::size_t i = 0; i + 1 < snapshots.size(); ++i) {
        EXPECT_EQ(snapshots[i].status(), ParameterSyncStatus::loading);
    }
}

TEST_P(ParametersEndToEnd, AWriteTheVehicleClampsIsAMismatchNamingBothValues) {
    const int link = rig.addVehicle(vehicle());
    ASSERT_TRUE(rig.startAndWaitForVehicles());
    const QString name = realParameter();
    // The lower limit lies 0.002 above the value sent below. Floats near 1000 are about 0.00006
    // apart, so the difference survives in a real32, and the write has to notice it instead of
    // passing 1000 as near enough.
    rig.withVehicle(0, [&](sim::Vehicle& v) { v.set_param_range(name.toStdString(), 1000.002, 100000); });
    WriteVehicleParameter write(repositoryOver(rig, systemClock()));

    const VehicleTarget target{link, 1, AutopilotKind::unknown, {}};
    const auto clamped =
        outcomeOf(write.call(WriteParameterParams{target, name, 1000, ParameterType::real32}));
    // Two layers are checked: the outer value says that the call finished at all, the inner one
    // whether it succeeded. Here it must finish and fail.
    ASSERT_TRUE(clamped.value);
    ASSERT_FALSE(clamped.value->has_value());
    EXPECT_EQ(clamped.value->error(),
              Failure::parameterMismatch(name + QStringLiteral(": sent 1000.0, autopilot kept 1000.002"),
                                         name, 1000, 1000.002));

    // 1500.5 lies inside the range and is exact in single precision, so it can be compared without
    // a tolerance.
    const auto kept =
        outcomeOf(write.call(WriteParameterParams{target, name, 1500.5, ParameterType::real32}));
    ASSERT_TRUE(kept.value && kept.value->has_value());
    EXPECT_EQ(**kept.value, 1500.5);
}

TEST_P(ParametersEndToEnd, AWriteWithoutAnswerReportsNoWriteResult) {
    // Declared before the use case, which holds the repository built on it, so the clock is
    // destroyed last.
    FakeClock clock;
    const int link = rig.addVehicle(vehicle());
    ASSERT_TRUE(rig.startAndWaitForVehicles());
    WriteVehicleParameter write(repositoryOver(rig, clock));
    sim::FaultSettings silent;
    silent.silent = true;
    // The vehicle goes silent only after it has been found; otherwise the start above would not
    // succeed.
    rig.simulator().set_faults(0, silent);

    const QString name = realParameter();
    // The call is started but not waited for, because the clock has to be moved while it is
    // pending.
    auto pending = settle(write.call(WriteParameterParams{VehicleTarget{link, 1, AutopilotKind::unknown, {}},
                                                          name, 7, ParameterType::real32}));
    // Real time for the write to go out and begin waiting. If the fake clock jumped before that,
    // the wait would start after the jump and nothing would end it.
    pause(100ms);
    EXPECT_FALSE(pending.isReady());
    clock.advance(15s);
    // The task can only be moved, and waitFor runs the event loop until it is done.
    const auto outcome = QCoro::waitFor(std::move(pending));
    ASSERT_TRUE(outcome.value);
    ASSERT_FALSE(outcome.value->has_value());
    EXPECT_EQ(outcome.value->error(), Failure::timeout(QStringLiteral("no write result for ") + name));
}

TEST_P(ParametersEndToEnd, TheIdentityCarriesTheVehiclesReportedVersion) {
    const int link = rig.addVehicle(vehicle());
    ASSERT_TRUE(rig.startAndWaitForVehicles());
    GetVehicleIdentity getIdentity(repositoryOver(rig, systemClock()));

    const auto outcome = outcomeOf(getIdentity.call(VehicleTarget{link, 1, AutopilotKind::unknown, {}}));
    ASSERT_TRUE(outcome.value && outcome.value->has_value());
    const VehicleIdentity& identity = **outcome.value;
    EXPECT_EQ(identity.systemId, 1);
    // The target said unknown, so this value can only have come from the vehicle.
    EXPECT_EQ(identity.autopilot, isPx4() ? AutopilotKind::px4 : AutopilotKind::arduPilot);
    EXPECT_EQ(identity.vehicleType, 2);  // MAV_TYPE_QUADROTOR
    // The simulated firmware: PX4 1.15.2 and ArduPilot 4.5.7, both official releases, with an
    // eight-character git hash as custom version.
    EXPECT_EQ(identity.firmwareVersion, isPx4() ? QStringLiteral("1.15.2") : QStringLiteral("4.5.7"));
    EXPECT_EQ(identity.customVersionText, isPx4() ? QStringLiteral("d3c0f1a2") : QStringLiteral("a1b2c3d4"));
    // Bytes 2, 1, 0 of the custom version as decimals: 'c' '3' 'd' and '2' 'b' '1'.
    EXPECT_EQ(identity.customVersion, isPx4() ? QStringLiteral("99.51.100") : QStringLiteral("98.49.97"));
}

// The autopilot's name becomes the suffix of each test name, so a failure shows which of the two
// it belongs to.
INSTANTIATE_TEST_SUITE_P(Autopilots, ParametersEndToEnd,
                         ::testing::Values(sim::Autopilot::px4, sim::Autopilot::ardupilot),
                         [](const auto& info) { return std::string(sim::to_string(info.param)); });

}  // namespace
}  // namespace kestrix::e2e
