// The vehicle identity: what the heartbeat tells at once, what AUTOPILOT_VERSION adds, and how
// it is asked for.
#include <gtest/gtest.h>

#include <cstring>

#include "engine_support.h"
#include "vehicle_info.h"

namespace vantrel::test {
namespace {

Vehicle px4Quad() {
    Vehicle v;
    v.key = {3, 1};
    v.component = 1;
    v.mavAutopilot = mav::MavAutopilot::PX4;
    v.mavType = mav::MavType::QUADROTOR;
    return v;
}

mav::AutopilotVersion version() {
    mav::AutopilotVersion m;
    m.capabilities =
        mav::MavProtocolCapability::MISSION_INT | mav::MavProtocolCapability::PARAM_ENCODE_BYTEWISE;
    m.flight_sw_version = 0x010F02FFu;
    m.middleware_sw_version = 0x01020300u;
    m.os_sw_version = 0x0B0300FFu;
    m.board_version = 50;
    m.vendor_id = 0x26AC;
    m.product_id = 0x0032;
    std::memcpy(m.flight_custom_version.data(), "d3c0f1a2", 8);
    return m;
}

mav::CommandAck refusal(std::uint16_t command) {
    mav::CommandAck ack;
    ack.command = command;
    ack.result = mav::MavResult::UNSUPPORTED;
    ack.target_system = 255;
    ack.target_component = 190;
    return ack;
}

struct Fixture {
    std::vector<std::uint16_t> commandsSent() const {
        std::vector<std::uint16_t> out;
        for (const auto& c : sink.all<mav::CommandLong>()) {
            out.push_back(c.command);
        }
        return out;
    }

    ManualTime time;
    RecordingSink sink;
    RequestMessageSlots slots;
    VehicleIdentities identities{sink, slots, 255, 190, VehicleIdentities::Settings{100ms, 3}};
};

TEST(VehicleIdentity, TheHeartbeatGivesAutopilotAndTypeAndTheVersionComesLater) {
    Fixture f;
    const Vehicle vehicle = px4Quad();
    KestrixVehicleInfo info = f.identities.record(vehicle);
    EXPECT_EQ(info.vehicle.link, 3);
    EXPECT_EQ(info.vehicle.system, 1);
    EXPECT_EQ(info.vehicle.component, 1);
    EXPECT_EQ(info.autopilot, KESTRIX_AUTOPILOT_PX4);
    EXPECT_EQ(info.vehicle_type, mav::MavType::QUADROTOR);
    EXPECT_EQ(info.version_valid, 0);
    EXPECT_EQ(info.flight_sw_version, 0u);
    EXPECT_FALSE(f.identities.capabilities(vehicle.key).has_value());

    const auto delivered = f.identities.onFrame(vehicle, FrameOf(version()), f.time.now);
    ASSERT_TRUE(delivered.has_value());
    info = f.identities.record(vehicle);
    EXPECT_EQ(std::memcmp(&info, &*delivered, sizeof info), 0);
    EXPECT_EQ(info.version_valid, 1);
    EXPECT_EQ(info.flight_sw_version, 0x010F02FFu);
    EXPECT_EQ(info.capabilities, version().capabilities);
    EXPECT_EQ(info.middleware_sw_version, 0x01020300u);
    EXPECT_EQ(info.os_sw_version, 0x0B0300FFu);
    EXPECT_EQ(info.board_version, 50u);
    EXPECT_EQ(info.vendor_id, 0x26AC);
    EXPECT_EQ(info.product_id, 0x0032);
    EXPECT_EQ(std::memcmp(info.flight_custom_version, "d3c0f1a2", 8), 0);
    EXPECT_EQ(f.identities.capabilities(vehicle.key), version().capabilities);

    // A vehicle that comes back may run other firmware.
    f.identities.forget(vehicle.key);
    EXPECT_EQ(f.identities.record(vehicle).version_valid, 0);
}

TEST(VehicleIdentity, AsksWithRequestMessageThenTheOlderCommandAndStopsOnceAnswered) {
    Fixture f;
    const Vehicle vehicle = px4Quad();
    f.identities.request(CommandTarget{3, 1, 1}, f.time.now);
    const auto first = f.sink.all<mav::CommandLong>();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].command, mav::MavCmd::REQUEST_MESSAGE);
    EXPECT_EQ(first[0].param1, 148.0f);
    EXPECT_EQ(first[0].target_system, 1);
    EXPECT_EQ(first[0].target_component, 1);
    EXPECT_EQ(f.sink.sent[0].route, (Route{3, 1}));

    // A refusal of another command changes nothing; a refusal of ours moves on at once.
    f.identities.onFrame(vehicle, FrameOf(refusal(mav::MavCmd::COMPONENT_ARM_DISARM)), f.time.now);
    EXPECT_EQ(f.commandsSent().size(), 1u);
    f.identities.onFrame(vehicle, FrameOf(refusal(mav::MavCmd::REQUEST_MESSAGE)), f.time.now);
    EXPECT_EQ(f.commandsSent(), (std::vector<std::uint16_t>{mav::MavCmd::REQUEST_MESSAGE,
                                                            mav::MavCmd::REQUEST_AUTOPILOT_CAPABILITIES}));
    EXPECT_EQ(f.sink.all<mav::CommandLong>()[1].param1, 1.0f);

    f.identities.onFrame(vehicle, FrameOf(version()), f.time.now);
    f.identities.poll(f.time.advance(1s));
    EXPECT_EQ(f.commandsSent().size(), 2u);
}

TEST(VehicleIdentity, SilenceAlternatesTheTwoRequestsUntilTheAttemptsAreUsed) {
    Fixture f;
    f.identities.request(CommandTarget{3, 1, 1}, f.time.now);
    for (int i = 0; i < 5; ++i) {
        f.identities.poll(f.time.advance(100ms));
    }
    EXPECT_EQ(f.commandsSent(), (std::vector<std::uint16_t>{mav::MavCmd::REQUEST_MESSAGE,
                                                            mav::MavCmd::REQUEST_AUTOPILOT_CAPABILITIES,
                                                            mav::MavCmd::REQUEST_MESSAGE}));
}

}  // namespace
}  // namespace vantrel::test
