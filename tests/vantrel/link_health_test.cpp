// Link health: connected by autopilot heartbeats within the window, loss from sequence gaps,
// dropped frames, round trip of the time sync, and when a status is due.
#include <gtest/gtest.h>

#include <cmath>

#include "engine_support.h"
#include "latency_probe.h"
#include "link_health.h"
#include "sequence_loss.h"

namespace vantrel::test {
namespace {

TEST(LinkHealth, ConnectsOnAHeartbeatAndDropsAfterTheWindow) {
    ManualTime time;
    LinkHealth health(7, LinkHealthSettings{3s, 1s}, time.now);

    auto first = health.poll(time.now);
    ASSERT_TRUE(first.has_value());  // the initial status, at once
    EXPECT_EQ(first->link_id, 7);
    EXPECT_EQ(first->connected, 0);
    EXPECT_TRUE(std::isnan(first->loss_rate));
    EXPECT_EQ(first->latency_ms, 0xFFFFFFFFu);
    EXPECT_FALSE(health.poll(time.advance(100ms)).has_value());

    health.onAutopilotHeartbeat(time.advance(100ms));
    auto up = health.poll(time.now);  // a change is reported without waiting for the period
    ASSERT_TRUE(up.has_value());
    EXPECT_EQ(up->connected, 1);

    health.onAutopilotHeartbeat(time.advance(2900ms));
    EXPECT_TRUE(health.poll(time.now).has_value());  // the periodic status
    EXPECT_TRUE(health.connected());
    EXPECT_FALSE(health.poll(time.advance(500ms)).has_value());

    auto down = health.poll(time.advance(2600ms));  // 3.1 s since the last heartbeat
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(down->connected, 0);
}

TEST(LinkHealth, LossRateAndDroppedFromSequenceGaps) {
    ManualTime time;
    LinkHealth health(1, {}, time.now);
    const std::uint64_t vehicle = 1, camera = 2;
    // The vehicle's frames 0..9 with 3, 4 and 7 missing; the camera's own numbering has none.
    for (int seq : {0, 1, 2, 5, 6, 8, 9}) {
        health.onFrame(vehicle, static_cast<std::uint8_t>(seq), time.now);
    }
    for (int seq : {200, 201, 202}) {
        health.onFrame(camera, static_cast<std::uint8_t>(seq), time.now);
    }
    auto status = health.poll(time.now);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->dropped_packets, 3u);
    EXPECT_FLOAT_EQ(status->loss_rate, 3.0f / 13.0f);

    // Gaps across the wrap of the numbering count too; the rate forgets what is 5 s old, the
    // dropped count does not.
    health.onFrame(vehicle, 100, time.advance(6s));  // 10..99 missing
    health.onFrame(vehicle, 255, time.now);           // 101..254
    health.onFrame(vehicle, 1, time.now);             // 0
    status = health.poll(time.now);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->dropped_packets, 3u + 90u + 154u + 1u);
    EXPECT_FLOAT_EQ(status->loss_rate, 245.0f / 248.0f);
}

TEST(LinkHealth, DuplicatesAndLateFramesAreNotLoss) {
    SequenceLoss loss;
    EXPECT_EQ(loss.onFrame(1, 10), 0u);
    EXPECT_EQ(loss.onFrame(1, 10), 0u);  // duplicate
    EXPECT_EQ(loss.onFrame(1, 12), 1u);
    EXPECT_EQ(loss.onFrame(1, 11), 0u);  // overtaken
    EXPECT_EQ(loss.onFrame(1, 13), 0u);
    loss.reset();
    EXPECT_EQ(loss.onFrame(1, 100), 0u);  // numbering starts afresh
}

TEST(LinkHealth, TransportDownDisconnectsAtOnceAndForgetsTheLatency) {
    ManualTime time;
    LinkHealth health(1, {}, time.now);
    health.poll(time.now);
    health.onAutopilotHeartbeat(time.now);
    health.onRoundTrip(42ms);
    auto up = health.poll(time.now);
    ASSERT_TRUE(up.has_value());
    EXPECT_EQ(up->latency_ms, 42u);
    health.onTransportDown(time.advance(10ms));
    auto down = health.poll(time.now);
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(down->connected, 0);
    EXPECT_EQ(down->latency_ms, 0xFFFFFFFFu);
}

TEST(LatencyProbe, MeasuresTheRoundTripOfItsOwnRequests) {
    ManualTime time;
    LatencyProbe probe(1s);
    const auto request = probe.due(time.now);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->tc1, 0);
    EXPECT_FALSE(probe.due(time.advance(500ms)).has_value());

    mav::TimeSync answer;
    answer.tc1 = 123456789;
    answer.ts1 = request->ts1;
    answer.target_system = 200;  // another ground station's
    EXPECT_FALSE(probe.onTimeSync(answer, 255, time.now).has_value());

    mav::TimeSync vehicleRequest;  // the vehicle asking us: no answer to ours
    vehicleRequest.ts1 = request->ts1;
    EXPECT_FALSE(probe.onTimeSync(vehicleRequest, 255, time.now).has_value());

    mav::TimeSync stranger = answer;
    stranger.target_system = 255;
    stranger.ts1 = request->ts1 + 1;
    EXPECT_FALSE(probe.onTimeSync(stranger, 255, time.now).has_value());

    answer.target_system = 255;
    const auto roundTrip = probe.onTimeSync(answer, 255, time.now);
    ASSERT_TRUE(roundTrip.has_value());
    EXPECT_EQ(*roundTrip, 500ms);
    EXPECT_FALSE(probe.onTimeSync(answer, 255, time.now).has_value());  // each request answers once

    EXPECT_TRUE(probe.due(time.advance(500ms)).has_value());
}

}  // namespace
}  // namespace vantrel::test
