// Vehicle messages and health over the real core: a simulated vehicle's status texts, sensor
// masks and PX4 arming-check events through the feature data sources, the message and health
// repositories and their state holders.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "event_wait.h"
#include "loopback_rig.h"
#include "native/autopilot_event_ffi_data_source.h"
#include "native/status_text_ffi_data_source.h"
#include "native/sys_health_ffi_data_source.h"
#include "telemetry/arming_readiness.h"
#include "telemetry/messages_bloc.h"
#include "telemetry/vehicle_health_bloc.h"
#include "telemetry/vehicle_health_repository_impl.h"
#include "telemetry/vehicle_message_repository_impl.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kArmingSummary = 27825120;
// The same mode has two numberings here: armableModes holds this value, while the masks in the
// events mark it with 1u << 2.
constexpr std::uint32_t kPosctl = 196608;  // navigation state bit 2

// Each data source feeds two readers: a vector with the raw models and, through a repository, a
// state holder. A test can therefore check what came from the core and what was made of it side by
// side.
class HealthEndToEnd : public ::testing::TestWithParam<sim::Autopilot> {
  protected:
    HealthEndToEnd() {
        subscriptions.push_back(
            texts->texts().listen([this](const StatusTextModel& t) { textsSeen.push_back(t); }));
        subscriptions.push_back(
            health->updates().listen([this](const SysHealthModel& h) { healthSeen.push_back(h); }));
        subscriptions.push_back(
            events->events().listen([this](const AutopilotEventModel& e) { eventsSeen.push_back(e); }));
        // Both holders subscribe before the vehicle starts, so its first reports reach them too.
        messages.add(MessagesSubscriptionRequested{});
        vehicleHealth.add(VehicleHealthSubscriptionRequested{});
        rig.connectAndStartVehicle();
    }

    LoopbackRig rig{GetParam()};
    std::shared_ptr<StatusTextFfiDataSource> texts = std::make_shared<StatusTextFfiDataSource>(rig.session());
    std::shared_ptr<SysHealthFfiDataSource> health = std::make_shared<SysHealthFfiDataSource>(rig.session());
    std::shared_ptr<AutopilotEventFfiDataSource> events =
        std::make_shared<AutopilotEventFfiDataSource>(rig.session());
    // The repositories are given callables that return the same source objects the vectors listen
    // to, not sources of their own.
    MessagesBloc messages{std::make_shared<VehicleMessageRepositoryImpl>([this] { return texts; })};
    VehicleHealthBloc vehicleHealth{std::make_shared<VehicleHealthRepositoryImpl>(
        [this] { return std::static_pointer_cast<SysHealthDataSource>(health); },
        [this] { return std::static_pointer_cast<AutopilotEventDataSource>(events); })};
    std::vector<StatusTextModel> textsSeen;
    std::vector<SysHealthModel> healthSeen;
    std::vector<AutopilotEventModel> eventsSeen;
    std::vector<Subscription> subscriptions;
};

TEST_P(HealthEndToEnd, StatusTextsBecomeVehicleMessages) {
    ASSERT_TRUE(waitUntil([&] { return !rig.telemetry.empty(); }, 5s));
    // 92 characters, while a MAVLink STATUSTEXT holds 50, so it travels as 50 and 42 and has to be
    // joined again.
    const std::string longText =
        "PreArm: Battery below minimum arming voltage and the compass offsets are too high for flight";
    rig.withVehicle([&](sim::Vehicle& vehicle) {
        vehicle.send_status_text(3, "PreArm: Need 3D Fix");
        vehicle.send_status_text(6, longText);  // in two chunks
        return 0;
    });
    // Waits for two or more, so that a surplus message fails the exact count below instead of
    // running into the time limit.
    ASSERT_TRUE(waitUntil([&] { return messages.state().messages.size() >= 2; }, 5s));
    // Chunks passed on one by one would make three texts here.
    ASSERT_EQ(textsSeen.size(), 2u);
    EXPECT_EQ(textsSeen[0], (StatusTextModel{1, 3, QStringLiteral("PreArm: Need 3D Fix")}));
    EXPECT_EQ(textsSeen[1].text.toStdString(), longText);
    const auto& list = messages.state().messages;  // newest first
    // The holder's list runs the other way round from textsSeen: the first text sent is list[1].
    EXPECT_EQ(list[1].text, QStringLiteral("PreArm: Need 3D Fix"));
    EXPECT_EQ(list[1].level, MessageLevel::error);
    EXPECT_EQ(list[1].systemId, 1);
    EXPECT_EQ(list[0].level, MessageLevel::info);
    EXPECT_EQ(list[0].text.toStdString(), longText);
}

TEST_P(HealthEndToEnd, SensorMasksGiveThePreArmVerdictAndTheUnhealthySensors) {
    ASSERT_TRUE(waitUntil([&] { return vehicleHealth.state().of(1) != nullptr; }, 5s));
    EXPECT_EQ(vehicleHealth.state().of(1)->prearmPassed, true);
    EXPECT_TRUE(vehicleHealth.state().of(1)->unhealthySensors.isEmpty());
    rig.withVehicle([](sim::Vehicle& vehicle) {
        // The arguments are the present, enabled and healthy masks. 0x10000021 without 0x01 leaves
        // 0x10000020: bit 0x20 for the GPS and 0x10000000 for the pre-arm check.
        vehicle.set_sensor_health(0x10000021, 0x10000021, 0x01);  // gps and the pre-arm check failing
        return 0;
    });
    ASSERT_TRUE(waitUntil(
        [&] {
            // Fetched anew on each poll, as a new state may have replaced the one an earlier
            // pointer led into.
            const VehicleHealth* h = vehicleHealth.state().of(1);
            return h != nullptr && h->prearmPassed == false;
        },
        5s));
    // The failed pre-arm bit shows in prearmPassed only and is not listed as a sensor.
    EXPECT_EQ(vehicleHealth.state().of(1)->unhealthySensors, QList<VehicleSensor>{VehicleSensor::gps});
    EXPECT_EQ(healthSeen.back(), (SysHealthModel{1, 0x10000021, 0x10000021, 0x01}));
}

INSTANTIATE_TEST_SUITE_P(BothAutopilots, HealthEndToEnd,
                         ::testing::Values(sim::Autopilot::px4, sim::Autopilot::ardupilot),
                         [](const auto& info) {
                             return info.param == sim::Autopilot::px4 ? "Px4" : "ArduPilot";
                         });

// A suite of its own, so that the event test runs for PX4 alone; the tests of the base fixture are
// not repeated for it.
class Px4HealthEndToEnd : public HealthEndToEnd {};

// Needs at least 13 bytes of arguments: the mask takes four bytes from offset 9. That offset is
// not aligned for a 32-bit read, hence the memcpy.
std::uint32_t canArmMaskOf(const AutopilotEventModel& event) {
    std::uint32_t mask = 0;
    std::memcpy(&mask, event.arguments.constData() + 9, sizeof mask);
    return mask;
}

TEST_P(Px4HealthEndToEnd, ArmingChecksArriveInOrderAfterAGap) {
    ASSERT_TRUE(waitUntil([&] { return vehicleHealth.state().of(1) != nullptr; }, 5s));
    rig.withVehicle([](sim::Vehicle& vehicle) {
        vehicle.send_arming_summary(0x8, 0, 0);  // gps error: POSCTL may not arm
        // Takes effect between the first and second summary, so the later ones reach the ground
        // station with a gap to be filled.
        vehicle.withhold_events(2);
        vehicle.send_arming_summary(0x8, 0x800, 0);
        vehicle.send_arming_summary(0, 0x800, 1u << 2);
        vehicle.send_arming_summary(0, 0x800, 1u << 2);  // battery warning only
        return 0;
    });
    ASSERT_TRUE(waitUntil([&] { return eventsSeen.size() >= 4; }, 5s));
    // The third argument of the four calls above, in the order sent. A late summary put in the
    // wrong place would break the sequence 0, 0, 4, 4.
    const std::uint32_t expected[] = {0, 0, 1u << 2, 1u << 2};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(eventsSeen[i].eventId, kArmingSummary);
        EXPECT_EQ(eventsSeen[i].systemId, 1);
        EXPECT_EQ(eventsSeen[i].arguments.size(), 40);
        EXPECT_EQ(canArmMaskOf(eventsSeen[i]), expected[i]) << "event " << i;
    }
    // The raw events and the holder's state are filled separately, so four events seen do not yet
    // mean the last report is in the state.
    ASSERT_TRUE(waitUntil(
        [&] {
            const VehicleHealth* h = vehicleHealth.state().of(1);
            return h != nullptr && h->armingReport && h->armingReport->armableModes.contains(kPosctl);
        },
        5s));
    // A copy, so the checks below all look at the same report even if the state moves on.
    const VehicleHealth health = *vehicleHealth.state().of(1);
    // The whole map is compared: the GPS error of the first two summaries must be gone, not merely
    // joined by the battery warning.
    EXPECT_EQ(health.armingReport->problems,
              (std::map<HealthComponent, CheckSeverity>{{HealthComponent::battery, CheckSeverity::warning}}));
    EXPECT_EQ(armingReadinessOf(kPosctl, &health, false), ArmingReadiness::readyWithWarnings);
    // Gives a repeated event time to turn up before the exact count.
    pause(100ms);
    EXPECT_EQ(eventsSeen.size(), 4u);  // each once
}

INSTANTIATE_TEST_SUITE_P(Px4, Px4HealthEndToEnd, ::testing::Values(sim::Autopilot::px4));

}  // namespace
}  // namespace kestrix::e2e
