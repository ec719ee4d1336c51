/*
 * Runs the main data source against a fake core and checks both directions: what its calls write
 * into the core, and what the core's callbacks turn into on its streams. A call is checked
 * locally, gets a request id where it needs one and reaches the fake core, which records it or
 * answers with a preset status and text. For events, a test allocates a record from the core,
 * passes it to a callback and then runs the event loop, and only after that do the collectors hold
 * values. Two derived fixtures repeat the setup with older interface versions to check the feature
 * gates.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/kestrix_exception.h"
#include "event_loop.h"
#include "failure_of.h"
#include "fake_core.h"
#include "native/mavlink_ffi_data_source.h"
#include "native/mavlink_transport.h"
#include "native/mission_run_request.h"
#include "stream_collector.h"
#include "task_outcome.h"

namespace kestrix {
namespace {

using test::Collector;
using test::failureOf;
using test::FakeCore;
using test::outcomeOf;

// Holds the core, session and source, plus helpers that play the core's part. Each helper
// allocates a record from the core and hands it to the matching callback. The tests run the event
// loop before they look for the result.
class DataSourceTest : public ::testing::Test {
  protected:
    // The version word has to arrive through the constructor, because the session is created by a
    // member initialiser. By the time a derived class's constructor body runs, the session and
    // source already exist.
    explicit DataSourceTest(std::uint32_t abiWord = 0x00000013) : core(std::make_shared<FakeCore>(abiWord)) {}

    std::shared_ptr<FakeCore> core;
    std::shared_ptr<KestrixSession> session = MavlinkTransport::withApi(core).createSession();
    MavlinkFfiDataSource source{session};

    // The vehicle is always link 1, system 2, so tests tell acknowledgements apart by request id
    // and command.
    void deliverAck(std::uint64_t requestId, std::int32_t command, std::int32_t result) {
        auto* record = core->newRecord<KestrixCommandAck>();
        record->request_id = requestId;
        record->vehicle = {1, 2, 1, 0};
        record->command = command;
        record->result = result;
        record->progress = 255;
        core->commandAck(core->handle, record, nullptr);
    }
    // The name is copied without a length check, so it must fit the record's field together with
    // its terminator. Link 0 and component 1 are fixed, and tests vary the system.
    void deliverMode(std::uint8_t system, const char* name) {
        auto* record = core->newRecord<KestrixFlightModeInfo>();
        record->vehicle = {0, system, 1, 0};
        record->autopilot = 1;
        std::strcpy(record->name, name);
        core->flightMode(core->handle, record, nullptr);
    }
    // Sets only the first channel, which is enough to tell one report from the next.
    void deliverRc(KestrixVehicleId vehicle, std::uint16_t first) {
        auto* record = core->newRecord<KestrixRcChannels>();
        record->vehicle = vehicle;
        record->raw[0] = first;
        core->rcChannels(core->handle, record, nullptr);
    }
    void deliverState(KestrixVehicleId vehicle) {
        auto* record = core->newRecord<KestrixVehicleState>();
        record->vehicle = vehicle;
        core->telemetry(core->handle, record, nullptr);
    }
};

// Each link kind uses one of the two numbers, and the other is written as 0. UDP drops the baud
// rate of 57600 it was given, and the serial link drops port 5760. Leftover values must not reach
// the core as if they were meant.
TEST_F(DataSourceTest, ConnectWritesTheConfigurationAndReturnsTheCoresLinkId) {
    core->nextLinkId = 4;
    const auto udp = outcomeOf(source.connect(LinkKind::udp, QStringLiteral("0.0.0.0"), 14550, 57600));
    ASSERT_FALSE(udp.error);
    EXPECT_EQ(udp.value, 4);
    const auto serial =
        outcomeOf(source.connect(LinkKind::serial, QStringLiteral("/dev/ttyUSB0"), 5760, 115200));
    EXPECT_EQ(serial.value, 5);

    ASSERT_EQ(core->linkConfigs.size(), 2u);
    EXPECT_EQ(core->linkConfigs[0].type, 1);
    EXPECT_STREQ(core->linkConfigs[0].address, "0.0.0.0");
    EXPECT_EQ(core->linkConfigs[0].port, 14550);
    EXPECT_EQ(core->linkConfigs[0].baud, 0u);
    EXPECT_EQ(core->linkConfigs[1].type, 0);
    EXPECT_EQ(core->linkConfigs[1].port, 0);
    EXPECT_EQ(core->linkConfigs[1].baud, 115200u);

    // Disconnecting has no value to return, so success shows only in the task having finished.
    EXPECT_TRUE(outcomeOf(source.disconnect(4)).finished);
    EXPECT_EQ(core->disconnectedLinks, std::vector<int>{4});
}

// A failure comes either from the local check, which stops before the core is called, or from the
// core, whose status and text are passed on. Both arrive as the task's error in the same form, a
// status number with a message.
TEST_F(DataSourceTest, ConnectFailuresCarryTheCheckOrTheCoresText) {
    const auto invalid = outcomeOf(source.connect(LinkKind::tcp, QStringLiteral("10.0.0.2"), 0, 0));
    EXPECT_EQ(failureOf(invalid.error),
              std::make_pair(1, QStringLiteral("UDP/TCP links need a port in 1..65535, got 0")));
    // No configuration was recorded, so port 0 was refused without touching the core.
    EXPECT_TRUE(core->linkConfigs.empty());

    core->statuses["kestrix_link_connect"] = 2;
    core->errorTexts[core->handle] = "could not bind 0.0.0.0:14550";
    const auto refused = outcomeOf(source.connect(LinkKind::udp, QStringLiteral("0.0.0.0"), 14550, 0));
    EXPECT_FALSE(refused.value);
    EXPECT_EQ(failureOf(refused.error), std::make_pair(2, QStringLiteral("could not bind 0.0.0.0:14550")));

    core->statuses["kestrix_link_disconnect"] = 1;
    core->errorTexts[core->handle] = "no link 9";
    EXPECT_EQ(failureOf(outcomeOf(source.disconnect(9)).error),
              std::make_pair(1, QStringLiteral("no link 9")));
}

TEST_F(DataSourceTest, LinkStatusEventsArriveAsValues) {
    Collector<LinkStatus> statuses(source.linkStatusStream());
    auto* record = core->newRecord<KestrixLinkStatus>();
    record->link_id = 2;
    record->connected = 1;
    // One half is exact in both single and double precision, so the comparison below needs no
    // tolerance. A rate such as 0.1 would not compare equal.
    record->loss_rate = 0.5f;
    record->latency_ms = 40;
    record->dropped_packets = 3;
    core->link(core->handle, record, nullptr);
    test::drainEvents();
    ASSERT_EQ(statuses.values.size(), 1u);
    EXPECT_EQ(statuses.values[0], (LinkStatus{2, true, 0.5, std::chrono::milliseconds(40), 3}));
    EXPECT_EQ(core->releasesOf(record), 1);
}

// Ids start at 1 and rise by one across all commands and vehicles. The last four arguments are not
// forwarded as they stand: each command picks the ones it uses and packs them from param1 upwards.
TEST_F(DataSourceTest, MissionRunCommandsTakeRequestIdsFromOneAndAddressComponentZero) {
    ASSERT_TRUE(outcomeOf(source.sendMissionRun(MissionRunCommand::takeoff, 1, 2, 0, 0, 30, 0)).finished);
    ASSERT_TRUE(
        outcomeOf(source.sendMissionRun(MissionRunCommand::guide, 1, 3, 24.1, 120.6, 50, 0)).finished);
    ASSERT_TRUE(outcomeOf(source.sendMissionRun(MissionRunCommand::changeSpeed, 0, 2, 0, 0, 0, 5)).finished);

    ASSERT_EQ(core->commands.size(), 3u);
    const auto& takeoff = core->commands[0];
    EXPECT_EQ(takeoff.command.request_id, 1u);
    EXPECT_EQ(takeoff.command.command, 2u);
    // The 30 was the sixth argument of the call but travels as param1, because takeoff uses
    // nothing before it. In the same way the speed of 5, the seventh argument, becomes param1 of
    // the speed command below.
    EXPECT_EQ(takeoff.command.param1, 30.0);
    EXPECT_EQ(takeoff.command.param2, 0.0);
    EXPECT_EQ(takeoff.command.param3, 0.0);
    EXPECT_EQ(takeoff.command.param4, 0.0);
    EXPECT_EQ(takeoff.vehicle.link, 1);
    EXPECT_EQ(takeoff.vehicle.system, 2);
    EXPECT_EQ(takeoff.vehicle.component, 0);
    const auto& guide = core->commands[1];
    EXPECT_EQ(guide.command.request_id, 2u);
    EXPECT_EQ(guide.command.command, 8u);
    // This command uses three of the arguments, so they fill param1 to param3 in the order given.
    EXPECT_EQ(guide.command.param1, 24.1);
    EXPECT_EQ(guide.command.param2, 120.6);
    EXPECT_EQ(guide.command.param3, 50.0);
    EXPECT_EQ(core->commands[2].command.request_id, 3u);
    EXPECT_EQ(core->commands[2].command.param1, 5.0);
}

// The refused send takes id 1 and the retry gets 2. The number moves on whatever the core answers,
// so an id is not used for a second attempt.
TEST_F(DataSourceTest, ARefusedCommandStillUsesUpItsRequestId) {
    core->statuses["kestrix_command_send"] = 5;
    core->errorTexts[core->handle] = "vehicle 1:2 is still waiting for COMMAND_ACK of ARM";
    const auto busy = outcomeOf(source.sendMissionRun(MissionRunCommand::arm, 1, 2, 0, 0, 0, 0));
    EXPECT_EQ(failureOf(busy.error),
              std::make_pair(5, QStringLiteral("vehicle 1:2 is still waiting for COMMAND_ACK of ARM")));
    // Removing the entry restores the fake core's normal success answer for the retry.
    core->statuses.erase("kestrix_command_send");
    ASSERT_TRUE(outcomeOf(source.sendMissionRun(MissionRunCommand::arm, 1, 2, 0, 0, 0, 0)).finished);
    EXPECT_EQ(core->commands.back().command.request_id, 2u);
}

// The filter goes by command number and not by request id. This source sent none of these
// requests, yet the acknowledgement for arm still arrives. The unfiltered stream of the bridge
// receives all three, so the other two are left out by the source and were not lost on the way.
TEST_F(DataSourceTest, OnlyMissionRunAcknowledgementsReachTheirStream) {
    Collector<CommandAck> all(session->commandBridge().events());
    Collector<CommandAck> missionRun(source.missionRunAckStream());
    deliverAck(1, 14, 0);  // reboot
    deliverAck(2, 99, 0);  // no such command
    deliverAck(3, 0, 2);   // arm, denied
    test::drainEvents();
    EXPECT_EQ(all.values.size(), 3u);
    ASSERT_EQ(missionRun.values.size(), 1u);
    EXPECT_EQ(missionRun.values[0].requestId, 3u);
    EXPECT_EQ(missionRun.values[0].result, CommandResult::denied);
    EXPECT_EQ(missionRunCommandFor(missionRun.values[0].command), MissionRunCommand::arm);
}

// Each report triggers a query for the vehicle's list of modes. Status 7 means there is no list
// yet and gives a report with an empty one, while status 9 is a real failure and goes to the
// stream as an error.
TEST_F(DataSourceTest, FlightModeReportsCarryTheModeListOrNoneWhenTheCoreHasNoneYet) {
    KestrixFlightModeOption loiter{5, "LOITER"};
    KestrixFlightModeOption guided{4, "GUIDED"};
    core->modeList = {loiter, guided};
    Collector<FlightModeReport> reports(source.flightModeStream());

    deliverMode(1, "GUIDED");
    // The event loop runs after each delivery, before the status is changed again. Otherwise the
    // queries for several reports could all meet the last status set.
    test::drainEvents();
    core->statuses["kestrix_flight_mode_list"] = 7;
    deliverMode(2, "LOITER");
    test::drainEvents();
    core->statuses["kestrix_flight_mode_list"] = 9;
    deliverMode(3, "AUTO");
    test::drainEvents();
    core->statuses.erase("kestrix_flight_mode_list");
    deliverMode(4, "RTL");
    test::drainEvents();

    ASSERT_EQ(reports.values.size(), 3u);
    EXPECT_EQ(reports.values[0].info,
              (FlightModeInfo{{0, 1, 1}, AutopilotType::arduPilot, QStringLiteral("GUIDED")}));
    // The modes keep the core's order, 5 before 4, and are not sorted by number.
    EXPECT_EQ(reports.values[0].availableModes,
              (QList<FlightModeOption>{{5, QStringLiteral("LOITER")}, {4, QStringLiteral("GUIDED")}}));
    EXPECT_EQ(reports.values[1].info.name, QStringLiteral("LOITER"));
    EXPECT_TRUE(reports.values[1].availableModes.isEmpty());
    // The report for system 4 follows the error for system 3, so one failed query does not end the
    // stream.
    EXPECT_EQ(reports.values[2].info.vehicle.system, 4);
    ASSERT_EQ(reports.errors.size(), 1u);
    EXPECT_EQ(failureOf(reports.errors[0]).first, 9);
    // The query names the component that sent the report, here 1, unlike commands, which address
    // component 0.
    EXPECT_EQ(core->modeListQueries.front().component, 1);
}

// The arguments are link, mode and system. The core is given the mode's number, and the component
// is filled in as 0 as for other commands.
TEST_F(DataSourceTest, SetFlightModeSendsOnlyTheCustomMode) {
    ASSERT_TRUE(
        outcomeOf(source.setFlightMode(1, FlightModeOption{5, QStringLiteral("Loiter")}, 3)).finished);
    ASSERT_EQ(core->modeChanges.size(), 1u);
    EXPECT_EQ(core->modeChanges[0].customMode, 5u);
    EXPECT_EQ(core->modeChanges[0].vehicle.link, 1);
    EXPECT_EQ(core->modeChanges[0].vehicle.system, 3);
    EXPECT_EQ(core->modeChanges[0].vehicle.component, 0);
}

// Channel reports are remembered per vehicle and attached to that vehicle's next state. They cause
// no telemetry themselves, so five records give three values.
TEST_F(DataSourceTest, TelemetryCarriesTheLatestChannelsOfItsOwnVehicle) {
    Collector<VehicleTelemetry> telemetry(source.telemetryStream());
    deliverState({0, 1, 1, 0});
    deliverRc({0, 1, 1, 0}, 1500);
    deliverRc({0, 1, 1, 0}, 1600);
    deliverState({0, 1, 1, 0});
    // Vehicles are told apart by link and system together. With the system number alone, this
    // state would wrongly show the 1600 received on link 0.
    deliverState({1, 1, 1, 0});  // same system on another link
    test::drainEvents();
    ASSERT_EQ(telemetry.values.size(), 3u);
    // The first state came before any channel report and has none. The second carries 1600, since
    // the later report replaced 1500.
    EXPECT_FALSE(telemetry.values[0].rawChannels);
    ASSERT_TRUE(telemetry.values[1].rawChannels);
    EXPECT_EQ((*telemetry.values[1].rawChannels)[0], 1600);
    EXPECT_FALSE(telemetry.values[2].rawChannels);
}

class CommandFeatureTest : public DataSourceTest {
  protected:
    CommandFeatureTest() : DataSourceTest(0x0000000F) {}  // ABI 0.15: no maintenance commands
};

TEST_F(CommandFeatureTest, GatedCommandsAreRefusedBeforeAnythingIsSent) {
    // The bridge's send throws directly instead of returning a task. The lambda catches the
    // exception so that failureOf can read it, and a null result means the command was accepted.
    const auto send = [this](CommandType type, std::uint64_t id) -> std::exception_ptr {
        try {
            session->commandBridge().send(VehicleId{0, 1, 0}, CommandRequest{id, type, 0, 0, 0});
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    };
    EXPECT_EQ(failureOf(send(CommandType::reboot, 1)).first, 4);
    EXPECT_EQ(failureOf(send(CommandType::rcCalibration, 2)).first, 4);
    // Arm is not gated in this version, so the zero id is the only thing wrong with this request.
    EXPECT_EQ(failureOf(send(CommandType::arm, 0)),
              std::make_pair(1, QStringLiteral("requestId must be non-zero so the ACK can be correlated")));
    // The refused commands left nothing in the core. The accepted arm that follows proves that the
    // gate applies to single command types and not to the whole bridge.
    EXPECT_TRUE(core->commands.empty());
    EXPECT_EQ(send(CommandType::arm, 3), nullptr);
    EXPECT_EQ(core->commands.size(), 1u);
}

class OldCoreTest : public DataSourceTest {
  protected:
    OldCoreTest() : DataSourceTest(0x0000000E) {}  // ABI 0.14: no RC channels
};

// A missing feature switches off only its own bridge. The mission bridge still starts, and
// telemetry still arrives, with its channels absent instead of filled with zeros.
TEST_F(OldCoreTest, WithoutRcChannelsTheBridgeNeverStartsAndNoChannelsArrive) {
    EXPECT_FALSE(session->rcChannelsBridge().isStarted());
    EXPECT_EQ(core->count("kestrix_rc_channels_set_callback set"), 0);
    EXPECT_TRUE(session->missionBridge().isStarted());
    Collector<VehicleTelemetry> telemetry(source.telemetryStream());
    deliverState({0, 1, 1, 0});
    test::drainEvents();
    ASSERT_EQ(telemetry.values.size(), 1u);
    EXPECT_FALSE(telemetry.values[0].rawChannels);
}

}  // namespace
}  // namespace kestrix
