// Events: numbered in order, withheld ones left for REQUEST_EVENT, answers from the kept history
// or an error once dropped, the latest number announced by PX4 vehicles, and settable sensor
// masks in SYS_STATUS.
#include <gtest/gtest.h>

#include "mavlink/mavlink.h"
#include "vehicle_harness.h"

namespace kestrix::sim {
namespace {

using namespace mavlink;
using namespace std::chrono_literals;
using testing::config_of;
using testing::VehicleHarness;

// Both ends of the range are included: request(1, 2) brings back events 1 and 2.
RequestEvent request(std::uint16_t first, std::uint16_t last) {
    RequestEvent r;
    r.first_sequence = first;
    r.last_sequence = last;
    r.target_system = 1;
    r.target_component = 1;
    return r;
}

std::vector<std::uint16_t> sequences(const std::vector<Event>& events) {
    std::vector<std::uint16_t> out;
    for (const auto& e : events) out.push_back(e.sequence);
    return out;
}

TEST(Events, WithheldEventsAreSentOnlyWhenRequested) {
    VehicleHarness h(config_of(Autopilot::px4));
    // The returned value is the event's sequence number, and a new vehicle starts counting at 0.
    EXPECT_EQ(h.vehicle().send_arming_summary(1, 2, 4), 0);
    // Withheld events still use up numbers: the two health summaries become 1 and 2 unseen, and
    // the next event goes out as 3. The station therefore sees 0 and 3, and the gap tells it what
    // to request.
    h.vehicle().withhold_events(2);
    h.vehicle().send_health_summary(8, 16);
    h.vehicle().send_health_summary(8, 0);
    h.vehicle().send_event(99, std::array<std::uint8_t, 3>{7, 7, 7});
    EXPECT_EQ(sequences(h.sent<Event>()), (std::vector<std::uint16_t>{0, 3}));
    const Event arming = h.sent<Event>().front();
    EXPECT_EQ(arming.id, 27825120u);
    EXPECT_EQ(arming.arguments[0], 0);
    // The three values 1, 2 and 4 begin at bytes 1, 5 and 9, four bytes apart, with the low byte
    // first.
    EXPECT_EQ(arming.arguments[1], 1);
    EXPECT_EQ(arming.arguments[5], 2);
    EXPECT_EQ(arming.arguments[9], 4);

    h.clear();
    h.send(request(1, 2));
    const auto again = h.sent<Event>();
    ASSERT_EQ(sequences(again), (std::vector<std::uint16_t>{1, 2}));
    EXPECT_EQ(again[0].id, 18691879u);
    EXPECT_EQ(again[0].arguments[5], 8);
    // This byte tells the two withheld summaries apart: the first was sent with 16 here, the
    // second with 0.
    EXPECT_EQ(again[0].arguments[9], 16);
    EXPECT_EQ(again[0].destination_system, 255);
}

TEST(Events, EventsPastTheHistoryAreAnsweredWithAnError) {
    VehicleHarness h(config_of(Autopilot::px4));
    for (std::size_t i = 0; i < 40; ++i) h.vehicle().send_event(1, {});
    h.clear();
    h.send(request(5, 9));  // gone: the history keeps the last 32 (8 to 39)
    const auto errors = h.sent<ResponseEventError>();
    // Of 5 to 9, the events 5, 6 and 7 are gone and get one error each, while 8 and 9 are sent
    // again.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].sequence, 5);
    EXPECT_EQ(errors[0].sequence_oldest_available, 8);
    EXPECT_EQ(errors[0].target_system, 255);
    EXPECT_EQ(errors[0].reason, MavEventErrorReason::UNAVAILABLE);
    EXPECT_EQ(sequences(h.sent<Event>()), (std::vector<std::uint16_t>{8, 9}));
    h.clear();
    h.send(request(0, 65535));  // the whole range: no more answers than the history holds
    // Events and errors are bounded together, because 65536 requested numbers could flood the link
    // with either kind.
    EXPECT_LE(h.sent<Event>().size() + h.sent<ResponseEventError>().size(), 32u);
}

TEST(Events, OnlyPx4AnnouncesTheLatestSequenceOncePerSecond) {
    for (const auto which : {Autopilot::px4, Autopilot::ardupilot}) {
        VehicleHarness h(config_of(which));
        h.run(2s);
        EXPECT_TRUE(h.sent<CurrentEventSequence>().empty());  // nothing sent yet: nothing to announce
        h.vehicle().send_event(1, {});
        h.vehicle().send_event(1, {});
        h.run(2010ms);
        const auto announced = h.sent<CurrentEventSequence>();
        if (which == Autopilot::px4) {
            // The extra 10 ms keep the second announcement inside the run, and a third may fall in
            // depending on when the first one is due.
            EXPECT_GE(announced.size(), 2u);
            EXPECT_LE(announced.size(), 3u);
            // The two events took the numbers 0 and 1, so the latest is 1, not the count of 2.
            EXPECT_EQ(announced.back().sequence, 1);
        } else {
            EXPECT_TRUE(announced.empty());
        }
    }
}

TEST(SensorHealth, SysStatusCarriesTheMasksSet) {
    VehicleHarness h;
    // Present, enabled and health get three different masks, so two swapped fields would fail the
    // test.
    h.vehicle().set_sensor_health(0x10000021, 0x10000001, 0x01);
    // Drops any status sent before the masks were set, which would otherwise end the wait below at
    // once.
    h.clear();
    ASSERT_TRUE(h.run_until([&] { return !h.sent<SysStatus>().empty(); }, 3s));
    const auto status = h.sent<SysStatus>().back();
    EXPECT_EQ(status.onboard_control_sensors_present, 0x10000021u);
    EXPECT_EQ(status.onboard_control_sensors_enabled, 0x10000001u);
    EXPECT_EQ(status.onboard_control_sensors_health, 0x01u);
}

}  // namespace
}  // namespace kestrix::sim
