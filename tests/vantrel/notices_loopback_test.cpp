// Status texts, sensor health and events end to end, against simulated vehicles over UDP.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core_harness.h"
#include "delivery_lists.h"
#include "loopback_field.h"
#include "mavlink/mavlink.h"
#include "simvehicle/simulator.h"

namespace vantrel::test {
namespace {

namespace mav = kestrix::mavlink;
using kestrix::sim::Autopilot;
using kestrix::sim::Vehicle;

// The id expected on each event of the Events test, all of which are sent through
// send_arming_summary.
constexpr std::uint32_t kArmingSummary = 27825120;

// One list per callback; the collector picks the list to append to by member pointer.
struct Received {
    std::vector<KestrixStatusText> texts;
    std::vector<KestrixSysHealth> health;
    std::vector<KestrixEvent> events;
};

// The status-text, sensor-health and event callbacks of a core, kept for the test.
class NoticeCollector : public DeliveryLists<Received> {
  public:
    // The core keeps this object's address as the user pointer, so the collector must stay where
    // it is until its destructor has run.
    explicit NoticeCollector(KestrixHandle* handle) : _handle(handle) {
        kestrix_status_text_set_callback(handle, &NoticeCollector::onText, this);
        kestrix_sys_health_set_callback(handle, &NoticeCollector::onHealth, this);
        kestrix_event_set_callback(handle, &NoticeCollector::onEvent, this);
    }
    // Unregisters while the lists of the base class still exist; a callback arriving later would
    // write into a destroyed object. The handle must still be valid at this point.
    ~NoticeCollector() {
        kestrix_status_text_set_callback(_handle, nullptr, nullptr);
        kestrix_sys_health_set_callback(_handle, nullptr, nullptr);
        kestrix_event_set_callback(_handle, nullptr, nullptr);
    }

  private:
    // Static because a C callback has no object of its own; the user pointer given at registration
    // leads back to the collector.
    static void onText(KestrixHandle*, KestrixStatusText* r, void* user) {
        static_cast<NoticeCollector*>(user)->keep(&Received::texts, r);
    }
    static void onHealth(KestrixHandle*, KestrixSysHealth* r, void* user) {
        static_cast<NoticeCollector*>(user)->keep(&Received::health, r);
    }
    static void onEvent(KestrixHandle*, KestrixEvent* r, void* user) {
        static_cast<NoticeCollector*>(user)->keep(&Received::events, r);
    }

    KestrixHandle* _handle;
};

// One simulated vehicle (system 1) on a UDP link of a fresh core, heard.
struct Vehicle1 : LoopbackField {
    // Members are initialised before this body runs, so the callbacks are already registered when
    // the vehicle starts to fly and its first notices are not missed.
    explicit Vehicle1(Autopilot autopilot) { fly(autopilot); }

    // As a member of the derived struct it is destroyed before the LoopbackField base, so the
    // callbacks are cleared while the core is still there.
    NoticeCollector notices{core.handle()};
};

std::vector<std::string> textsOf(const Received& r) {
    std::vector<std::string> out;
    for (const auto& t : r.texts) {
        out.emplace_back(t.text);
    }
    return out;
}

class Notices : public ::testing::TestWithParam<Autopilot> {};

TEST_P(Notices, StatusTextsArriveWholeWithSeverityAndSender) {
    Vehicle1 v(GetParam());
    const std::string longText =
        "PreArm: Compass not calibrated, accelerometers inconsistent and the battery below its arming "
        "voltage";
    // A status text message carries 50 characters, so only a longer text proves that chunks are
    // put together again.
    ASSERT_GT(longText.size(), 50u);
    v.onVehicle([&](Vehicle& vehicle) {
        vehicle.send_status_text(mav::MavSeverity::ERROR, "PreArm: Need 3D Fix");
        vehicle.send_status_text(mav::MavSeverity::WARNING, longText);
        // 100 characters fill two chunks of 50 exactly, which leaves no NUL in either of them to
        // mark the end of the text.
        vehicle.send_status_text(mav::MavSeverity::INFO, std::string(100, 'x'));  // whole chunks
        return 0;
    });
    // Waiting for at least three makes the indexing below valid; the comparison of the whole list
    // then checks order and content.
    ASSERT_TRUE(v.notices.waitFor([](const Received& r) { return r.texts.size() >= 3; }));
    const Received r = v.notices.snapshot();
    EXPECT_EQ(textsOf(r), (std::vector<std::string>{"PreArm: Need 3D Fix", longText, std::string(100, 'x')}));
    // ERROR is 3 and WARNING is 4 in MAVLink, and the record is expected to carry those numbers
    // unchanged.
    EXPECT_EQ(r.texts[0].severity, 3);
    EXPECT_EQ(r.texts[1].severity, 4);
    EXPECT_EQ(r.texts[0].component, 1);
    EXPECT_EQ(r.texts[0].vehicle.link, v.link);
    EXPECT_EQ(r.texts[0].vehicle.system, 1);
}

TEST_P(Notices, SensorMasksFollowTheVehicle) {
    Vehicle1 v(GetParam());
    ASSERT_TRUE(v.notices.waitFor([](const Received& r) { return !r.health.empty(); }));
    // Masked down to one bit, because the other sensors present are of no interest here.
    EXPECT_EQ(v.notices.snapshot().health.front().present & mav::MavSysStatusSensor::PREARM_CHECK,
              mav::MavSysStatusSensor::PREARM_CHECK);
    v.onVehicle([](Vehicle& vehicle) {
        // 0x10000021 is made of 0x10000000 (pre-arm check), 0x20 (gps) and 0x01. Present and
        // enabled have all three, healthy keeps just 0x01, so the other two count as failing.
        vehicle.set_sensor_health(0x10000021, 0x10000021, 0x01);  // gps and the pre-arm check failing
        return 0;
    });
    // Looks at the latest record rather than at a number of records, since those sent before the
    // change still show the old masks.
    ASSERT_TRUE(v.notices.waitFor([](const Received& r) {
        return !r.health.empty() && r.health.back().healthy == 0x01 &&
               r.health.back().present == 0x10000021 && r.health.back().enabled == 0x10000021;
    }));
    EXPECT_EQ(v.notices.snapshot().health.back().vehicle.system, 1);
}

// The lambda names the two instances, so a failure reads Px4 or ArduPilot instead of an index.
INSTANTIATE_TEST_SUITE_P(BothAutopilots, Notices, ::testing::Values(Autopilot::px4, Autopilot::ardupilot),
                         [](const auto& info) { return info.param == Autopilot::px4 ? "Px4" : "ArduPilot"; });

std::vector<std::uint16_t> sequencesOf(const Received& r) {
    std::vector<std::uint16_t> out;
    for (const auto& e : r.events) {
        out.push_back(e.sequence);
    }
    return out;
}

TEST(Events, ArmingChecksArriveOnceAndInOrderAcrossGaps) {
    Vehicle1 v(Autopilot::px4);
    v.onVehicle([](Vehicle& vehicle) {
        // Goes out normally as sequence 0, which gives the receiver a starting point for noticing
        // the gap.
        vehicle.send_arming_summary(0x8, 0, 0x4);
        vehicle.withhold_events(2);
        vehicle.send_arming_summary(0x8, 0x400, 0x4);  // 1 and 2 never go out by themselves
        vehicle.send_arming_summary(0, 0x400, 0x4);
        // Sequence 3 is the first to arrive after 0 and so reveals that 1 and 2 are missing. It
        // has to be held back until both have been fetched, or the order checked below would
        // break.
        vehicle.send_arming_summary(0, 0, 0x7);
        return 0;
    });
    ASSERT_TRUE(v.notices.waitFor([](const Received& r) { return r.events.size() >= 4; }));
    // A last event lost at the end shows in the vehicle's announced sequence.
    v.onVehicle([](Vehicle& vehicle) {
        // Sequence 4 has no successor that could reveal its loss, so this takes a different path
        // from the gap above.
        vehicle.withhold_events(1);
        vehicle.send_arming_summary(0, 0, 0xF);
        return 0;
    });
    ASSERT_TRUE(v.notices.waitFor([](const Received& r) { return r.events.size() >= 5; }));
    const Received r = v.notices.snapshot();
    EXPECT_EQ(sequencesOf(r), (std::vector<std::uint16_t>{0, 1, 2, 3, 4}));
    // The third argument of each send_arming_summary call, in sending order.
    const std::uint32_t canArm[] = {0x4, 0x4, 0x4, 0x7, 0xF};
    for (std::size_t i = 0; i < r.events.size(); ++i) {
        EXPECT_EQ(r.events[i].id, kArmingSummary);
        EXPECT_EQ(r.events[i].vehicle.system, 1);
        EXPECT_EQ(r.events[i].source_component, 1);
        std::uint32_t mask = 0;
        // Copied with memcpy because offset 9 in the argument bytes is not aligned for a 32-bit
        // read.
        std::memcpy(&mask, r.events[i].arguments + 9, sizeof mask);
        EXPECT_EQ(mask, canArm[i]) << "event " << i;
    }
    std::uint32_t warnings = 0;
    // The second argument sits four bytes before the third, at offset 5. Event 1 was sent with
    // 0x400 there and was withheld at first, so this also shows that a fetched event keeps its
    // arguments.
    std::memcpy(&warnings, r.events[1].arguments + 5, sizeof warnings);
    EXPECT_EQ(warnings, 0x400u);
    // The gap was asked for, and so was the lost last event.
    EXPECT_GE(v.onVehicle([](Vehicle& vehicle) { return vehicle.received_count(mav::RequestEvent::kId); }),
              2u);
    // Nothing more turns up later: each event was handed on once.
    std::this_thread::sleep_for(100ms);
    // Still exactly five, so a copy sent in answer to a repeated request must have been dropped.
    EXPECT_EQ(v.notices.snapshot().events.size(), 5u);
}

}  // namespace
}  // namespace vantrel::test
