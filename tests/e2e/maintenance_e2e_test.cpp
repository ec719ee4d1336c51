// Maintenance commands over the real core: reboot, parameter reset and RC calibration start and
// end through the maintenance repository and its data source, against a simulated PX4 and
// ArduPilot vehicle, and a refused reboot.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "event_wait.h"
#include "loopback_rig.h"
#include "mavlink/enums.h"
#include "native/vehicle_maintenance_ffi_data_source.h"
#include "parameters/vehicle_maintenance_repository_impl.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;
using sim::Autopilot;

class MaintenanceEndToEnd : public ::testing::TestWithParam<Autopilot> {
  protected:
    MaintenanceEndToEnd() {
        subscriptions.push_back(
            source->acks().listen([this](const MaintenanceAck& a) { acks.push_back(a); }));
        target.linkId = rig.connectAndStartVehicle();
        target.systemId = 1;
        target.autopilot = GetParam() == Autopilot::px4 ? AutopilotKind::px4 : AutopilotKind::arduPilot;
        EXPECT_TRUE(waitUntil([&] { return !rig.telemetry.empty(); }, 5s));
    }

    LoopbackRig rig{GetParam()};
    std::shared_ptr<VehicleMaintenanceFfiDataSource> source =
        std::make_shared<VehicleMaintenanceFfiDataSource>(rig.session());
    VehicleMaintenanceRepositoryImpl repository{[this] { return source; }, 6s};
    VehicleTarget target;
    std::vector<MaintenanceAck> acks;
    std::vector<Subscription> subscriptions;
};

TEST_P(MaintenanceEndToEnd, EachCommandIsAnsweredUnderItsOwnId) {
    EXPECT_TRUE(outcomeOf(repository.reboot(target)).value->has_value());
    EXPECT_TRUE(outcomeOf(repository.resetParametersToDefaults(target)).value->has_value());
    // RC calibration is sent to ArduPilot only; the simulated one does not run it, and
    // unsupported counts as done.
    EXPECT_TRUE(outcomeOf(repository.setRcCalibrating(target, true)).value->has_value());
    EXPECT_TRUE(outcomeOf(repository.setRcCalibrating(target, false)).value->has_value());

    const std::uint64_t base = std::uint64_t{1} << 43;
    ASSERT_EQ(acks.size(), GetParam() == Autopilot::px4 ? 2u : 4u);
    EXPECT_EQ(acks[0], (MaintenanceAck{base + 1, true, QStringLiteral("accepted")}));
    EXPECT_EQ(acks[1], (MaintenanceAck{base + 2, true, QStringLiteral("accepted")}));
    if (GetParam() == Autopilot::ardupilot) {
        EXPECT_EQ(acks[2], (MaintenanceAck{base + 3, true, QStringLiteral("unsupported")}));
        EXPECT_EQ(acks[3].requestId, base + 4);
        EXPECT_TRUE(acks[3].success);
    }

    const auto commands = rig.receivedCommands();
    std::vector<std::uint16_t> sent;
    for (const auto& c : commands) {
        if (c.command == mavlink::MavCmd::PREFLIGHT_REBOOT_SHUTDOWN ||
            c.command == mavlink::MavCmd::PREFLIGHT_STORAGE ||
            c.command == mavlink::MavCmd::PREFLIGHT_CALIBRATION) {
            sent.push_back(c.command);
        }
    }
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], mavlink::MavCmd::PREFLIGHT_REBOOT_SHUTDOWN);
    EXPECT_EQ(sent[1], mavlink::MavCmd::PREFLIGHT_STORAGE);
}

namespace {

// Radio calibration commands (param4 set or not) the vehicle received, in arrival order.
std::vector<sim::ReceivedCommand> radioCalibrationCommands(LoopbackRig& rig) {
    std::vector<sim::ReceivedCommand> found;
    for (const auto& c : rig.receivedCommands()) {
        if (c.command == mavlink::MavCmd::PREFLIGHT_CALIBRATION) found.push_back(c);
    }
    return found;
}

void expectStartThenEnd(const std::vector<sim::ReceivedCommand>& commands) {
    ASSERT_EQ(commands.size(), 2u);
    const std::array<float, 7> start{0, 0, 0, 1, 0, 0, 0};
    const std::array<float, 7> end{};
    EXPECT_EQ(commands[0].param, start);
    EXPECT_EQ(commands[1].param, end);
    for (const auto& c : commands) {
        EXPECT_EQ(c.target_system, 1);
        EXPECT_EQ(c.target_component, 1);  // the autopilot, for the "any component" of the request
    }
}

}  // namespace

// The end of a radio calibration follows an answered start on the wire, not just in the
// acknowledgements.
TEST_P(MaintenanceEndToEnd, TheDataSourceSendsOneRadioCalibrationStartAndOneEnd) {
    const std::uint64_t startId = source->send(MaintenanceCommand::rcCalibrationStart, target.linkId, 1);
    ASSERT_TRUE(waitUntil([&] { return !acks.empty(); }, 5s));
    EXPECT_EQ(acks[0].requestId, startId);
    const std::uint64_t endId = source->send(MaintenanceCommand::rcCalibrationEnd, target.linkId, 1);
    ASSERT_TRUE(waitUntil([&] { return acks.size() >= 2; }, 5s));
    EXPECT_EQ(acks[1].requestId, endId);
    EXPECT_TRUE(acks[1].success);
    pause(300ms);  // a repeat would show up here
    expectStartThenEnd(radioCalibrationCommands(rig));
}

// Through the repository only ArduPilot is told; PX4 runs radio calibration in the ground station.
TEST_P(MaintenanceEndToEnd, TheRepositoryTellsOnlyArduPilotOfARadioCalibration) {
    EXPECT_TRUE(outcomeOf(repository.setRcCalibrating(target, true)).value->has_value());
    EXPECT_TRUE(outcomeOf(repository.setRcCalibrating(target, false)).value->has_value());
    pause(300ms);
    const auto commands = radioCalibrationCommands(rig);
    if (GetParam() == Autopilot::px4) {
        EXPECT_TRUE(commands.empty());
    } else {
        expectStartThenEnd(commands);
    }
}

TEST_P(MaintenanceEndToEnd, ARefusedRebootIsACommandRejection) {
    rig.scriptCommand(mavlink::MavCmd::PREFLIGHT_REBOOT_SHUTDOWN,
                      {sim::ScriptedAck{mavlink::MavResult::DENIED}});
    const auto outcome = outcomeOf(repository.reboot(target));
    ASSERT_TRUE(outcome.value);
    ASSERT_FALSE(outcome.value->has_value());
    const Failure& failure = outcome.value->error();
    EXPECT_EQ(failure.kind, FailureKind::CommandRejected);
    EXPECT_EQ(failure.message, QStringLiteral("reboot denied"));
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_FALSE(acks[0].success);
}

INSTANTIATE_TEST_SUITE_P(Autopilots, MaintenanceEndToEnd,
                         ::testing::Values(Autopilot::px4, Autopilot::ardupilot),
                         [](const auto& info) { return std::string(sim::to_string(info.param)); });

}  // namespace
}  // namespace kestrix::e2e
