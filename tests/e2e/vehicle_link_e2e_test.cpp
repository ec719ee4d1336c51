// The main data source over the real core against a simulated PX4 and ArduPilot vehicle.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cmath>
#include <numbers>

#include "event_wait.h"
#include "loopback_rig.h"
#include "mavlink/enums.h"
#include "native/mission_run_request.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;

// Each test runs once per autopilot and starts the vehicle itself, since one of them measures the
// time from the connection on. The simulated vehicle is system 1 throughout.
class VehicleLinkEndToEnd : public ::testing::TestWithParam<sim::Autopilot> {
  protected:
    // Built anew for each test, so the request ids count from 1 again.
    LoopbackRig rig{GetParam()};

    bool isPx4() const { return GetParam() == sim::Autopilot::px4; }

    // Waits for the vehicle's position, home and a flight-mode report; true when all came.
    bool waitForVehicle() {
        // Home is waited for as well as position, because the take-off test expects PX4 to get an
        // altitude worked out from it.
        return waitUntil(
            [&] {
                return rig.lastTelemetryWith({VehicleState::positionBit, VehicleState::homeBit})
                           .has_value() &&
                       !rig.flightModes.empty();
            },
            5s);
    }

    // The request id is not passed on: it is the number the caller expects this send to get, 1 for
    // the first command of a test and 2 for the second. The result is empty when the send fails or
    // no final acknowledgement comes within 5 s.
    std::optional<CommandAck> sendAndWait(MissionRunCommand command, std::uint64_t requestId, int link,
                                          double altitude = 0) {
        const auto sent = outcomeOf(rig.source().sendMissionRun(command, link, 1, 0, 0, altitude, 0));
        if (!sent.finished) {
            ADD_FAILURE() << describe(sent.error).toStdString();
            return std::nullopt;
        }
        // The outcome of the wait can be dropped, since after a timeout the lookup below returns
        // nothing and the caller's assertion fails.
        waitUntil([&] { return rig.finalAck(requestId).has_value(); }, 5s);
        return rig.finalAck(requestId);
    }
};

// The clock starts before the link is opened, so the final check also covers the set-up time. With
// 400 ms of set-up and 2300 ms of waiting, the wait itself succeeds but the 2700 ms total fails.
TEST_P(VehicleLinkEndToEnd, UdpLinkConnectsWithinTheProbeWindowAndDropsWhenTheVehicleStops) {
    QElapsedTimer clock;
    clock.start();
    const int link = rig.connectAndStartVehicle();
    ASSERT_TRUE(waitUntil(
        [&] { return rig.lastLinkStatus(link).has_value() && rig.lastLinkStatus(link)->connected; }, 2500ms));
    EXPECT_LE(clock.elapsed(), 2500);

    rig.stopVehicle();
    // The status was seen above, so it can be read without a check; the link keeps its entry and
    // only its connected flag falls.
    EXPECT_TRUE(waitUntil([&] { return !rig.lastLinkStatus(link)->connected; }, 10s));
    // The streamed text is evaluated only when the expectation fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(rig.streamErrors.empty()) << rig.streamErrors.front().toStdString();
}

TEST_P(VehicleLinkEndToEnd, TelemetryCarriesTheSimulatorsPositionAttitudeBatteryAndMode) {
    const int link = rig.connectAndStartVehicle();
    ASSERT_TRUE(waitForVehicle());
    // Attitude and battery may come later than position and home, so a second wait asks for all
    // four before the values are read.
    ASSERT_TRUE(waitUntil(
        [&] {
            return rig
                .lastTelemetryWith({VehicleState::positionBit, VehicleState::attitudeBit,
                                    VehicleState::batteryBit, VehicleState::homeBit})
                .has_value();
        },
        5s));
    const sim::VehicleSnapshot vehicle = rig.snapshot();
    const VehicleState state = rig.lastTelemetryWith({VehicleState::positionBit, VehicleState::attitudeBit,
                                                      VehicleState::batteryBit, VehicleState::homeBit})
                                   ->state;

    EXPECT_EQ(state.vehicle, (VehicleId{link, 1, 1}));
    // A millionth of a degree of latitude is about 11 cm, while MAVLink sends positions in steps
    // of 1e-7 degrees, so rounding on the way stays well inside the tolerance.
    EXPECT_NEAR(state.latitude, vehicle.position.lat, 1e-6);
    EXPECT_NEAR(state.longitude, vehicle.position.lon, 1e-6);
    // The state's altitude is above home and the simulator's above sea level: a vehicle at 530 m
    // over a home at 500 m has to show 30.
    EXPECT_NEAR(state.altitude, vehicle.position.alt - vehicle.home.alt, 0.5);
    EXPECT_NEAR(*state.homeLatitude, vehicle.home.lat, 1e-6);
    EXPECT_NEAR(*state.homeLongitude, vehicle.home.lon, 1e-6);
    // Turns a yaw in radians, which may be negative, into a heading from 0 to 360. A yaw of -pi/2
    // gives -90 + 360 = 270, and pi/2 gives 450, which fmod brings back to 90.
    const double headingFromYaw = std::fmod(state.yaw * 180 / std::numbers::pi + 360, 360);
    EXPECT_NEAR(headingFromYaw, vehicle.heading_deg, 1.0);
    ASSERT_TRUE(state.battery.voltageV);
    EXPECT_NEAR(*state.battery.voltageV, vehicle.battery_voltage, 0.1);
    EXPECT_FALSE(state.armed);

    const FlightModeReport& mode = rig.flightModes.back();
    EXPECT_EQ(mode.info.vehicle, (VehicleId{link, 1, 1}));
    EXPECT_EQ(mode.info.autopilot, isPx4() ? AutopilotType::px4 : AutopilotType::arduPilot);
    EXPECT_EQ(mode.info.name.toStdString(), vehicle.mode_name);
    // The current mode has to be among the options offered, or a mode list could not mark it.
    EXPECT_TRUE(std::any_of(mode.availableModes.begin(), mode.availableModes.end(),
                            [&](const FlightModeOption& option) { return option.name == mode.info.name; }));
    EXPECT_TRUE(rig.streamErrors.empty()) << rig.streamErrors.front().toStdString();
}

TEST_P(VehicleLinkEndToEnd, TelemetryCarriesTheLatestRcChannelsOfTheVehicle) {
    rig.connectAndStartVehicle();
    // Both conditions are needed because the channel values are optional and are dereferenced
    // below.
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto latest = rig.lastTelemetryWith({VehicleState::rcBit});
            return latest.has_value() && latest->rawChannels.has_value();
        },
        5s));
    const VehicleTelemetry latest = *rig.lastTelemetryWith({VehicleState::rcBit});
    EXPECT_EQ(latest.state.rcSignal, 220);
    EXPECT_EQ(latest.state.rcChannelCount, 16);
    const RcChannelValues& channels = *latest.rawChannels;
    // Indexes count from 0, so channels[2] is channel 3, and with 16 channels in use the entries
    // 16 and 17 are the first unused ones.
    EXPECT_EQ(channels[0], 1500);
    EXPECT_EQ(channels[2], 1000);  // throttle low while disarmed
    EXPECT_EQ(channels[16], 0);    // unused channels
    EXPECT_EQ(channels[17], 0);
}

TEST_P(VehicleLinkEndToEnd, AFlightModeChangeShowsInTheNextReport) {
    const int link = rig.connectAndStartVehicle();
    // The option to select is taken from the vehicle's own list, so a report with an empty list is
    // not enough.
    ASSERT_TRUE(waitUntil(
        [&] { return !rig.flightModes.empty() && !rig.flightModes.back().availableModes.isEmpty(); }, 5s));
    const QString target = isPx4() ? QStringLiteral("POSCTL") : QStringLiteral("LOITER");
    // A copy, because new reports keep arriving and both iterators must belong to the same list.
    const QList<FlightModeOption> modes = rig.flightModes.back().availableModes;
    const auto option = std::find_if(modes.begin(), modes.end(),
                                     [&](const FlightModeOption& mode) { return mode.name == target; });
    ASSERT_NE(option, modes.end());
    // If the vehicle were already in the target mode, the wait below would pass without any
    // change.
    ASSERT_NE(rig.flightModes.back().info.name, target);

    ASSERT_TRUE(outcomeOf(rig.source().setFlightMode(link, *option, 1)).finished);
    EXPECT_TRUE(waitUntil([&] { return rig.flightModes.back().info.name == target; }, 5s));
    // The report and the simulator are checked separately, so the mode has changed on the vehicle
    // and not just in the program.
    EXPECT_EQ(rig.snapshot().mode_name, target.toStdString());
}

TEST_P(VehicleLinkEndToEnd, ArmThenTakeOffTo30MetresAreAcknowledgedUnderRequestIds1And2) {
    const int link = rig.connectAndStartVehicle();
    ASSERT_TRUE(waitForVehicle());

    const auto arm = sendAndWait(MissionRunCommand::arm, 1, link);
    ASSERT_TRUE(arm);
    EXPECT_EQ(arm->result, CommandResult::accepted);
    // The acknowledgement carries the MAVLink command, which is mapped back to the run command it
    // was sent for.
    EXPECT_EQ(missionRunCommandFor(arm->command), MissionRunCommand::arm);
    EXPECT_EQ(arm->vehicle.system, 1);
    const auto takeoff = sendAndWait(MissionRunCommand::takeoff, 2, link, 30);
    ASSERT_TRUE(takeoff);
    EXPECT_EQ(takeoff->result, CommandResult::accepted);
    EXPECT_EQ(missionRunCommandFor(takeoff->command), MissionRunCommand::takeoff);

    // The vehicle may have received other commands too, so the two are looked up by their command
    // and not by position.
    const auto commands = rig.receivedCommands();
    const auto armSent = std::find_if(commands.begin(), commands.end(), [](const sim::ReceivedCommand& c) {
        return c.command == mavlink::MavCmd::COMPONENT_ARM_DISARM;
    });
    ASSERT_NE(armSent, commands.end());
    // In MAVLink the first parameter of this command is 1 to arm and 0 to disarm.
    EXPECT_EQ(armSent->param[0], 1.0f);
    EXPECT_EQ(armSent->target_component, 1);
    const auto takeoffSent =
        std::find_if(commands.begin(), commands.end(),
                     [](const sim::ReceivedCommand& c) { return c.command == mavlink::MavCmd::NAV_TAKEOFF; });
    ASSERT_NE(takeoffSent, commands.end());
    // PX4 takes the altitude above mean sea level, ArduPilot above home.
    const double home = rig.snapshot().home.alt;
    // param[6] is MAVLink's seventh parameter, the altitude. With home at 488 m, PX4 has to
    // receive 518 and ArduPilot 30.
    EXPECT_NEAR(takeoffSent->param[6], isPx4() ? home + 30 : 30, 0.01);

    // Accepted only means that the climb may begin, so the height is waited for; 29 leaves a metre
    // of slack below the 30 asked for.
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto latest = rig.lastTelemetryWith({VehicleState::positionBit});
            return latest.has_value() && latest->state.armed && latest->state.altitude > 29;
        },
        10s));
}

TEST_P(VehicleLinkEndToEnd, ADeniedCommandComesBackDenied) {
    const int link = rig.connectAndStartVehicle();
    ASSERT_TRUE(waitForVehicle());
    // Result 2 is MAVLink's "denied". The script has to be in place before the command is sent.
    rig.scriptCommand(mavlink::MavCmd::COMPONENT_ARM_DISARM, {sim::ScriptedAck{.result = 2}});

    const auto arm = sendAndWait(MissionRunCommand::arm, 1, link);
    ASSERT_TRUE(arm);
    EXPECT_EQ(arm->result, CommandResult::denied);
    EXPECT_FALSE(rig.snapshot().armed);
}

TEST_P(VehicleLinkEndToEnd, ASecondCommandWhileTheFirstAwaitsItsAckIsRefusedAsBusy) {
    const int link = rig.connectAndStartVehicle();
    ASSERT_TRUE(waitForVehicle());
    rig.scriptCommand(mavlink::MavCmd::COMPONENT_ARM_DISARM, {});  // never answers

    // Sent directly and not through sendAndWait, which would spend its 5 s waiting for an answer
    // that never comes.
    ASSERT_TRUE(outcomeOf(rig.source().sendMissionRun(MissionRunCommand::arm, link, 1, 0, 0, 0, 0)).finished);
    const auto second =
        outcomeOf(rig.source().sendMissionRun(MissionRunCommand::disarm, link, 1, 0, 0, 0, 0));
    // The refusal comes back as the error of the send itself, not as an acknowledgement. Arm and
    // disarm share one MAVLink command, so a COMMAND_ACK alone could not tell which of the two it
    // answers.
    ASSERT_TRUE(second.error);
    EXPECT_TRUE(describe(second.error).startsWith(QStringLiteral("KestrixBusyException(status: 5")))
        << describe(second.error).toStdString();
    EXPECT_TRUE(describe(second.error).contains(QStringLiteral("still waiting for COMMAND_ACK")));
}

INSTANTIATE_TEST_SUITE_P(Autopilots, VehicleLinkEndToEnd,
                         ::testing::Values(sim::Autopilot::px4, sim::Autopilot::ardupilot),
                         [](const ::testing::TestParamInfo<sim::Autopilot>& info) {
                             // The returned text becomes the suffix of the test names, where
                             // googletest allows no spaces or dashes.
                             return info.param == sim::Autopilot::px4 ? "Px4" : "ArduPilot";
                         });

}  // namespace
}  // namespace kestrix::e2e
