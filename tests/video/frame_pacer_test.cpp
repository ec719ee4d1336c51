/*
 * Feeds FramePacer pairs of time stamp and arrival and compares when each frame falls due. Frames
 * run in order through one pacer per case, since each can move the anchor for the next.
 */
#include <gtest/gtest.h>

#include "video/frame_pacer.h"

namespace kestrix {
namespace {

using namespace std::chrono_literals;
using Time = FramePacer::Time;

constexpr Time t0 = 5s;

TEST(FramePacerTest, DueTimes) {
    struct Frame {
        std::uint32_t timestamp;
        Time arrival;
        Time due;
    };
    struct Case {
        const char* name;
        std::vector<Frame> frames;
    };
    // 3000 ticks last 33333 us. The third burst frame is due at 166666 less two steps of 1000, so
    // 164666. 4294964296 is 3000 ticks before the wrap: a step back, held at 100 ms.
    const Case cases[] = {
        {"steady", {{0, t0, t0 + 100ms}, {3000, t0 + 33333us, t0 + 133333us}, {6000, t0 + 66666us, t0 + 166666us}}},
        {"burst pulls the anchor 1 ms per frame",
         {{0, t0, t0 + 100ms}, {3000, t0, t0 + 132333us}, {6000, t0, t0 + 164666us}}},
        {"late frame pushes the anchor",
         {{0, t0, t0 + 100ms}, {3000, t0 + 183333us, t0 + 183333us}, {6000, t0 + 200ms, t0 + 216666us}}},
        {"jump over ten seconds re-anchors", {{0, t0, t0 + 100ms}, {900001, t0 + 40ms, t0 + 140ms}}},
        {"due times never go backwards", {{0, t0, t0 + 100ms}, {4294964296u, t0 + 1ms, t0 + 100ms}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePacer pacer(100ms);
        for (const Frame& f : c.frames) EXPECT_EQ(pacer.due(f.timestamp, f.arrival).count(), f.due.count()) << f.timestamp;
    }
}

TEST(FramePacerTest, ResetForgetsTheAnchor) {
    FramePacer pacer(100ms);
    pacer.due(0, t0);
    pacer.reset();
    // Against the old anchor this frame would be late and due on arrival, at t0 + 1s.
    EXPECT_EQ(pacer.due(3000, t0 + 1s), t0 + 1100ms);
}

}  // namespace
}  // namespace kestrix
