// Vehicle discovery from autopilot heartbeats, the binding of a vehicle to the peer it was first
// heard from, the vehicle limit and forgetting silent vehicles.
#include <gtest/gtest.h>

#include "engine_support.h"
#include "vehicle_registry.h"

namespace vantrel::test {
namespace {

mav::Heartbeat heartbeat(std::uint8_t type, std::uint8_t autopilot, std::uint32_t customMode = 0,
                         std::uint8_t baseMode = 0) {
    mav::Heartbeat m;
    m.type = type;
    m.autopilot = autopilot;
    m.custom_mode = customMode;
    m.base_mode = baseMode;
    return m;
}

using Kind = VehicleRegistry::HeartbeatResult::Kind;
using Admission = VehicleRegistry::Admission;

TEST(VehicleRegistry, OnlyAutopilotsThatFlySomethingBecomeVehicles) {
    struct Case {
        std::uint8_t type;
        std::uint8_t autopilot;
        bool vehicle;
    };
    const Case cases[] = {
        {mav::MavType::QUADROTOR, mav::MavAutopilot::PX4, true},
        {mav::MavType::FIXED_WING, mav::MavAutopilot::ARDUPILOTMEGA, true},
        {mav::MavType::SUBMARINE, mav::MavAutopilot::GENERIC, true},
        {mav::MavType::GCS, mav::MavAutopilot::INVALID, false},
        {mav::MavType::QUADROTOR, mav::MavAutopilot::INVALID, false},  // e.g. a companion posing as the frame
        {mav::MavType::GIMBAL, mav::MavAutopilot::ARDUPILOTMEGA, false},
        {mav::MavType::CAMERA, mav::MavAutopilot::GENERIC, false},
        {mav::MavType::ONBOARD_CONTROLLER, mav::MavAutopilot::PX4, false},
        {mav::MavType::ADSB, mav::MavAutopilot::GENERIC, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VehicleRegistry::isAutopilotHeartbeat(heartbeat(c.type, c.autopilot)), c.vehicle)
            << int(c.type) << "/" << int(c.autopilot);
    }
}

TEST(VehicleRegistry, DiscoversThenUpdatesAndTellsModeAndArmingChanges) {
    ManualTime time;
    VehicleRegistry registry(32, 3s);
    auto r = registry.onHeartbeat(0, 1, 1, 5, heartbeat(mav::MavType::QUADROTOR, mav::MavAutopilot::PX4, 196608), time.now);
    ASSERT_EQ(r.kind, Kind::discovered);
    EXPECT_TRUE(r.modeChanged);
    EXPECT_FALSE(r.armedChanged);
    EXPECT_EQ(r.vehicle->component, 1);
    EXPECT_EQ(r.vehicle->peer, 5u);

    r = registry.onHeartbeat(0, 1, 1, 5, heartbeat(mav::MavType::QUADROTOR, mav::MavAutopilot::PX4, 196608), time.now);
    EXPECT_EQ(r.kind, Kind::updated);
    EXPECT_FALSE(r.modeChanged);

    r = registry.onHeartbeat(0, 1, 1, 5, heartbeat(mav::MavType::QUADROTOR, mav::MavAutopilot::PX4, 50593792, 128),
                             time.now);
    EXPECT_TRUE(r.modeChanged);
    EXPECT_TRUE(r.armedChanged);
    EXPECT_TRUE(r.vehicle->armed());

    // Another autopilot-like component of the same system does not replace the vehicle's.
    r = registry.onHeartbeat(0, 1, 2, 5, heartbeat(mav::MavType::QUADROTOR, mav::MavAutopilot::PX4, 0), time.now);
    EXPECT_EQ(r.kind, Kind::ignored);
    EXPECT_EQ(registry.find({0, 1})->customMode, 50593792u);

    // The same system id on another link is another vehicle.
    r = registry.onHeartbeat(3, 1, 1, 0, heartbeat(mav::MavType::QUADROTOR, mav::MavAutopilot::PX4), time.now);
    EXPECT_EQ(r.kind, Kind::discovered);
    EXPECT_EQ(registry.size(), 2u);
}

TEST(VehicleRegistry, AVehicleStaysWithThePeerItWasFirstHeardFrom) {
    ManualTime time;
    VehicleRegistry registry(32, 3s);
    registry.onHeartbeat(0, 1, 1, 5, heartbeat(mav::MavType::QUADROTOR, mav::MavAutopilot::PX4), time.now);
    EXPECT_EQ(registry.admits(0, 1, 5), Admission::accepted);
    EXPECT_EQ(registry.admits(0, 2, 6), Admission::accepted);  // no vehicle of that system yet
    EXPECT_EQ(registry.admits(0, 1, 6), Admission::refusedFirstTime);
    EXPECT_EQ(registry.admits(0, 1, 6), Admission::refused);
    EXPECT_EQ(registry.admits(0, 1, 7), Admission::refused);  // reported once per vehicle
    EXPECT_EQ(registry.admits(1, 1, 6), Admission::accepted);  // other links have their own peers

    // Once the vehicle is forgotten, its system id may come from anywhere again.
    EXPECT_EQ(registry.expire(time.advance(4s), 3s), (std::vector<VehicleKey>{{0, 1}}));
    EXPECT_EQ(registry.admits(0, 1, 6), Admission::accepted);
}

TEST(VehicleRegistry, TurnsAwayVehiclesBeyondTheLimitAndSaysSoOnce) {
    ManualTime time;
    VehicleRegistry registry(2, 3s);
    const auto quad = heartbeat(mav::MavType::QUADROTOR, mav::MavAutopilot::ARDUPILOTMEGA);
    EXPECT_EQ(registry.onHeartbeat(0, 1, 1, 0, quad, time.now).kind, Kind::discovered);
    EXPECT_EQ(registry.onHeartbeat(0, 2, 1, 0, quad, time.now).kind, Kind::discovered);
    auto r = registry.onHeartbeat(0, 3, 1, 0, quad, time.now);
    EXPECT_EQ(r.kind, Kind::full);
    EXPECT_TRUE(r.firstRefusal);
    r = registry.onHeartbeat(0, 4, 1, 0, quad, time.now);
    EXPECT_EQ(r.kind, Kind::full);
    EXPECT_FALSE(r.firstRefusal);

    EXPECT_EQ(registry.removeLink(0).size(), 2u);
    EXPECT_EQ(registry.onHeartbeat(0, 3, 1, 0, quad, time.now).kind, Kind::discovered);
}

TEST(VehicleRegistry, ANewVehicleTakesThePlaceOfOneSilentLongerThanTheWindow) {
    // Forged one-shot heartbeats must not keep a full table closed for as long as silent
    // vehicles are remembered.
    ManualTime time;
    VehicleRegistry registry(2, 3s);
    const auto quad = heartbeat(mav::MavType::QUADROTOR, mav::MavAutopilot::PX4);
    registry.onHeartbeat(0, 1, 1, 0, quad, time.now);
    registry.onHeartbeat(0, 2, 1, 0, quad, time.advance(1s));
    registry.onHeartbeat(0, 1, 1, 0, quad, time.advance(2500ms));  // 1 keeps talking, 2 went quiet
    EXPECT_EQ(registry.onHeartbeat(0, 3, 1, 0, quad, time.now).kind, Kind::full);

    const auto r = registry.onHeartbeat(0, 3, 1, 0, quad, time.advance(600ms));  // 2: 3.1 s silent
    EXPECT_EQ(r.kind, Kind::discovered);
    EXPECT_EQ(r.evicted, (std::optional<VehicleKey>{{0, 2}}));
    EXPECT_EQ(registry.find({0, 2}), nullptr);
    EXPECT_NE(registry.find({0, 1}), nullptr);
}

TEST(VehicleRegistry, ForgetsOnlyVehiclesSilentLongerThanTheTimeout) {
    ManualTime time;
    VehicleRegistry registry(32, 3s);
    const auto quad = heartbeat(mav::MavType::QUADROTOR, mav::MavAutopilot::PX4);
    registry.onHeartbeat(0, 1, 1, 0, quad, time.now);
    registry.onHeartbeat(0, 2, 1, 0, quad, time.advance(2s));
    EXPECT_TRUE(registry.expire(time.advance(1s), 3s).empty());
    EXPECT_EQ(registry.expire(time.advance(100ms), 3s), (std::vector<VehicleKey>{{0, 1}}));
    EXPECT_NE(registry.find({0, 2}), nullptr);
}

}  // namespace
}  // namespace vantrel::test
