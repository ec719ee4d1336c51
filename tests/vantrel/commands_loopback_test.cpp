// Commands and flight modes end to end, against simulated PX4 and ArduPilot vehicles over UDP.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core_harness.h"
#include "loopback_field.h"
#include "mavlink/mavlink.h"
#include "simvehicle/simulator.h"

namespace vantrel::test {
namespace {

namespace mav = kestrix::mavlink;
using kestrix::sim::Autopilot;
using mav::MavResult;
using kestrix::sim::ReceivedCommand;
using kestrix::sim::ScriptedAck;
using kestrix::sim::Vehicle;

// One simulated vehicle (system 1) on a UDP link of a fresh core, heard and streaming.
struct Flight : LoopbackField {
    // Returns once the vehicle's state reports both home and position, so tests can command it
    // straight away.
    explicit Flight(Autopilot autopilot) {
        // Home is known once the record has it (PX4 needs it for altitudes).
        fly(autopilot, 1, {}, [](const KestrixVehicleState& s) {
            // Compares against both bits; a plain non-zero test would pass with just one of them
            // set.
            return (s.valid_mask & (KESTRIX_STATE_HOME | KESTRIX_STATE_POSITION)) ==
                   (KESTRIX_STATE_HOME | KESTRIX_STATE_POSITION);
        });
    }

    // Filters what the simulated vehicle has received by MAVLink command, keeping the order.
    // Retransmitted copies are separate entries, so the size of the result also tells how often a
    // command was sent.
    std::vector<ReceivedCommand> received(std::uint16_t command) {
        std::vector<ReceivedCommand> out;
        for (const auto& c : onVehicle([](Vehicle& v) { return v.received_commands(); })) {
            if (c.command == command) {
                out.push_back(c);
            }
        }
        return out;
    }
};

class Commands : public ::testing::TestWithParam<Autopilot> {};

// Runs the same requests against both autopilots, which need different messages for a take-off:
// PX4 gets an altitude above sea level, while ArduPilot gets the height above home and has to be
// put in GUIDED first.
TEST_P(Commands, ArmThenTakeOffTo30Metres) {
    Flight f(GetParam());
    const bool px4 = GetParam() == Autopilot::px4;
    // KESTRIX_OK says that the request was taken, not that the vehicle obeyed. The outcome arrives
    // later as an acknowledgement carrying the same request id, here 1.
    ASSERT_EQ(f.core.command(f.vehicle(), 1, KESTRIX_COMMAND_ARM), KESTRIX_OK) << f.core.lastError();
    const auto armed = f.core.finalAck(1);
    ASSERT_TRUE(armed.has_value());
    EXPECT_EQ(armed->result, KESTRIX_RESULT_ACCEPTED);
    EXPECT_EQ(armed->command, KESTRIX_COMMAND_ARM);
    EXPECT_EQ(armed->vehicle.link, f.link);
    EXPECT_EQ(armed->vehicle.system, 1);
    EXPECT_EQ(armed->vehicle.component, 1);
    EXPECT_EQ(armed->progress, 255);

    ASSERT_EQ(f.core.command(f.vehicle(), 2, KESTRIX_COMMAND_TAKEOFF, 30), KESTRIX_OK) << f.core.lastError();
    const auto tookOff = f.core.finalAck(2);
    ASSERT_TRUE(tookOff.has_value());
    EXPECT_EQ(tookOff->result, KESTRIX_RESULT_ACCEPTED);
    EXPECT_EQ(tookOff->command, KESTRIX_COMMAND_TAKEOFF);

    // What reached the vehicle, addressed to its autopilot.
    const auto arm = f.received(mav::MavCmd::COMPONENT_ARM_DISARM);
    // Exactly one copy: the vehicle answered before a retry was due.
    ASSERT_EQ(arm.size(), 1u);
    EXPECT_EQ(arm[0].param[0], 1.0f);
    EXPECT_EQ(arm[0].target_system, 1);
    EXPECT_EQ(arm[0].target_component, 1);
    // The core's own address as the sender, against the vehicle's address in the two checks above.
    EXPECT_EQ(arm[0].from_system, 255);
    EXPECT_EQ(arm[0].from_component, 190);
    const auto takeoff = f.received(mav::MavCmd::NAV_TAKEOFF);
    ASSERT_EQ(takeoff.size(), 1u);
    const double home = f.onVehicle([](Vehicle& v) { return v.snapshot().home.alt; });
    // With home at 100 m, for example, PX4 would have to receive 130 and ArduPilot 30. Mixing them
    // up would send a vehicle to the wrong height.
    EXPECT_FLOAT_EQ(takeoff[0].param[6], static_cast<float>(px4 ? home + 30 : 30));
    if (!px4) {
        const auto mode = f.received(mav::MavCmd::DO_SET_MODE);
        ASSERT_EQ(mode.size(), 1u);
        EXPECT_EQ(mode[0].param[1], float(mav::CopterMode::GUIDED));
        // The mode report is delivered separately from the acknowledgement of the take-off, so it
        // has to be waited for. Any entry will do, since other modes may have been reported before
        // or after it.
        EXPECT_TRUE(f.core.waitFor([](const Deliveries& d) {
            return std::any_of(d.modes.begin(), d.modes.end(),
                               [](const auto& m) { return std::string(m.name) == "GUIDED"; });
        }));
    }

    // And it climbs to 30 m above home.
    const auto high = f.core.telemetryWhere(1, [](const auto& s) { return s.armed && s.altitude_m > 29.0f; }, 5s);
    ASSERT_TRUE(high.has_value());
    EXPECT_LT(high->altitude_m, 31.0f);
}

// The generator names the test instances after the autopilot instead of the default index, so a
// failure shows which one it concerns.
INSTANTIATE_TEST_SUITE_P(Autopilots, Commands, ::testing::Values(Autopilot::px4, Autopilot::ardupilot),
                         [](const auto& info) { return std::string(kestrix::sim::to_string(info.param)); });

TEST(CommandAnswers, ASilentVehicleTimesOutAfterRetries) {
    Flight f(Autopilot::px4);
    // An empty script means that the vehicle receives the command but never answers it.
    f.onVehicle([](Vehicle& v) { v.script_command(mav::MavCmd::COMPONENT_ARM_DISARM, {}); });
    ASSERT_EQ(f.core.command(f.vehicle(), 5, KESTRIX_COMMAND_ARM), KESTRIX_OK);
    const auto ack = f.core.finalAck(5);
    ASSERT_TRUE(ack.has_value());
    EXPECT_EQ(ack->result, KESTRIX_RESULT_TIMEOUT);
    EXPECT_EQ(ack->command, KESTRIX_COMMAND_ARM);
    const auto sent = f.received(mav::MavCmd::COMPONENT_ARM_DISARM);
    // The vehicle records commands it doesn't answer, so all three copies can be counted here,
    // with confirmations 0, 1 and 2.
    ASSERT_EQ(sent.size(), 3u);
    for (std::uint8_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[i].confirmation, i);
    }
}

TEST(CommandAnswers, ADeniedCommandIsReportedDenied) {
    Flight f(Autopilot::ardupilot);
    f.onVehicle([](Vehicle& v) {
        // A single scripted answer, a refusal. It must come back as the final result, not as a
        // reason to try again.
        v.script_command(mav::MavCmd::COMPONENT_ARM_DISARM, {ScriptedAck{MavResult::DENIED}});
    });
    ASSERT_EQ(f.core.command(f.vehicle(), 1, KESTRIX_COMMAND_ARM), KESTRIX_OK);
    const auto ack = f.core.finalAck(1);
    ASSERT_TRUE(ack.has_value());
    EXPECT_EQ(ack->result, KESTRIX_RESULT_DENIED);
    EXPECT_EQ(f.received(mav::MavCmd::COMPONENT_ARM_DISARM).size(), 1u);  // an answer ends the retries
}

// While a tracked command is unanswered, another one for the same vehicle is turned away with
// BUSY, not queued: the caller has to send it again after the final acknowledgement.
TEST(CommandAnswers, ASecondCommandWaitsForTheFirstsAcknowledgement) {
    Flight f(Autopilot::px4);
    f.onVehicle([](Vehicle& v) {
        // Progress of 30 at once, then acceptance 6 s later. The long gap keeps the first command
        // open while the test tries the second one twice.
        v.script_command(mav::MavCmd::COMPONENT_ARM_DISARM,
                         {ScriptedAck{MavResult::IN_PROGRESS, 30, 0ms}, ScriptedAck{MavResult::ACCEPTED, 0, 6000ms}});
    });
    ASSERT_EQ(f.core.command(f.vehicle(), 1, KESTRIX_COMMAND_ARM), KESTRIX_OK);
    // The refusal comes from the call itself, and lastError tells what is being waited for.
    EXPECT_EQ(f.core.command(f.vehicle(), 2, KESTRIX_COMMAND_LAND), KESTRIX_ERR_BUSY);
    EXPECT_NE(f.core.lastError().find("still waiting for COMMAND_ACK"), std::string::npos) << f.core.lastError();

    // Progress keeps it waiting (and busy) past the retry time-out, until the final answer.
    ASSERT_TRUE(f.core.waitFor([](const Deliveries& d) {
        return std::any_of(d.acks.begin(), d.acks.end(), [](const auto& a) {
            return a.request_id == 1 && a.result == KESTRIX_RESULT_IN_PROGRESS && a.progress == 30;
        });
    }));
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(f.core.command(f.vehicle(), 2, KESTRIX_COMMAND_LAND), KESTRIX_ERR_BUSY);
    const auto done = f.core.finalAck(1);
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->result, KESTRIX_RESULT_ACCEPTED);
    // Still one copy after the whole wait: the progress report stopped the retransmission.
    EXPECT_EQ(f.received(mav::MavCmd::COMPONENT_ARM_DISARM).size(), 1u);

    // The final acknowledgement has freed the slot, so the same kind of request that was BUSY
    // before is now taken.
    EXPECT_EQ(f.core.command(f.vehicle(), 3, KESTRIX_COMMAND_LAND), KESTRIX_OK) << f.core.lastError();
    ASSERT_TRUE(f.core.finalAck(3).has_value());
}

TEST(CommandAnswers, RequestsNamingNoKnownVehicleAreRefused) {
    Flight f(Autopilot::px4);
    // System 9 was never heard on this link. The call fails at once, so no acknowledgement has to
    // be awaited for it.
    EXPECT_EQ(f.core.command(KestrixVehicleId{f.link, 9, 0, 0}, 1, KESTRIX_COMMAND_ARM), KESTRIX_ERR_NOT_CONNECTED);
    EXPECT_EQ(f.core.lastError(), "vehicle 9 on link " + std::to_string(f.link) + " is not connected");
    // The vehicle is known here, so what is refused is the request id 0.
    EXPECT_EQ(f.core.command(KestrixVehicleId{f.link, 1, 0, 0}, 0, KESTRIX_COMMAND_ARM), KESTRIX_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(f.core.command(KestrixVehicleId{f.link, 1, 0, 0}, 1, 18), KESTRIX_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(f.core.lastError(), "unknown command type 18");
}

// Covers the calling pattern of the list function, then a switch to a mode picked from that list.
// The caller asks for the size with a null buffer, allocates, and calls again.
TEST(FlightModes, ListWithTheSizeQueryAndSwitch) {
    Flight f(Autopilot::px4);
    const KestrixVehicleId vehicle = f.vehicle();
    std::uint32_t count = 0;
    ASSERT_EQ(kestrix_flight_mode_list(f.core.handle(), &vehicle, nullptr, 0, &count), KESTRIX_OK);
    // Also protects the subtraction below: with a count of 0, count - 1 would wrap round to
    // 4294967295.
    ASSERT_GT(count, 5u);

    std::vector<KestrixFlightModeOption> small(count - 1);
    std::uint32_t written = 0;
    EXPECT_EQ(kestrix_flight_mode_list(f.core.handle(), &vehicle, small.data(), count - 1, &written),
              KESTRIX_ERR_BUFFER_TOO_SMALL);
    // Even when the buffer is too small, the needed size is written, so a caller can allocate
    // again without another size query.
    EXPECT_EQ(written, count);

    std::vector<KestrixFlightModeOption> options(count);
    ASSERT_EQ(kestrix_flight_mode_list(f.core.handle(), &vehicle, options.data(), count, &written), KESTRIX_OK);
    EXPECT_EQ(written, count);
    // Stays 0 if the list has no POSCTL, which the assertion on 196608 then catches before the
    // value is sent.
    std::uint32_t posctl = 0;
    bool hold = false;
    for (const auto& option : options) {
        if (std::string(option.name) == "POSCTL") {
            posctl = option.custom_mode;
        }
        // PX4 packs the main mode into bits 16 to 23 and the sub mode into bits 24 to 31: main
        // mode 4 and sub mode 3 give 4 * 65536 + 3 * 16777216 = 50593792.
        hold |= std::string(option.name) == "HOLD" && option.custom_mode == 50593792u;
    }
    EXPECT_TRUE(hold);
    ASSERT_EQ(posctl, 196608u);

    const KestrixVehicleId stranger{f.link, 9, 0, 0};
    // The list function answers an unknown vehicle with INVALID_STATE, where the command function
    // gives NOT_CONNECTED.
    EXPECT_EQ(kestrix_flight_mode_list(f.core.handle(), &stranger, nullptr, 0, &count), KESTRIX_ERR_INVALID_STATE);

    // Counted before the switch, to be compared once it has taken effect.
    const std::size_t acks = f.core.snapshot().acks.size();
    ASSERT_EQ(kestrix_flight_mode_send(f.core.handle(), &vehicle, posctl), KESTRIX_OK) << f.core.lastError();
    ASSERT_TRUE(f.core.waitFor([](const Deliveries& d) {
        // The empty check must come first, since back() on an empty vector is undefined. The last
        // entry is the newest mode.
        return !d.modes.empty() && std::string(d.modes.back().name) == "POSCTL";
    }));
    EXPECT_EQ(f.onVehicle([](Vehicle& v) { return v.snapshot().mode_name; }), "POSCTL");
    const auto sent = f.received(mav::MavCmd::DO_SET_MODE);
    ASSERT_FALSE(sent.empty());
    // In DO_SET_MODE a 1 here says that the custom mode fields apply. The packed 196608 = 3 *
    // 65536 is split again for the message, into main mode 3 and sub mode 0.
    EXPECT_EQ(sent[0].param[0], 1.0f);
    EXPECT_EQ(sent[0].param[1], 3.0f);  // main mode
    EXPECT_EQ(sent[0].param[2], 0.0f);
    EXPECT_EQ(f.core.snapshot().acks.size(), acks);  // a mode change has no acknowledgement of its own
}

}  // namespace
}  // namespace vantrel::test
