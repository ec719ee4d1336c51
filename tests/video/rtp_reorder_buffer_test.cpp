/*
 * Feeds hand-made RTP packets and explicit times to the reorder buffer and compares the sequence
 * numbers that each call releases. No real clock is involved: push and drain get the time as an
 * argument, so deadlines can be tested to the tick. A push may return nothing, its own packet, or
 * a whole run that it has completed, and the helper `sequences` turns that result into plain
 * numbers.
 */
#include <gtest/gtest.h>

#include "rtp_test_packets.h"
#include "video/rtp_reorder_buffer.h"

namespace kestrix {
namespace {

using namespace std::chrono_literals;
using testing::rtpPacket;
using Time = RtpReorderBuffer::Time;

// The time stamp and payload are the same for every packet, so only the sequence number and the
// source can influence the outcome.
QByteArray packet(std::uint16_t sequence, std::uint32_t ssrc = 0x1234ABCD) {
    return rtpPacket(sequence, 0, QByteArray(1, 0x41), false, ssrc);
}

std::vector<int> sequences(const std::vector<QByteArray>& packets) {
    std::vector<int> out;
    for (const QByteArray& p : packets) {
        // The sequence number sits in bytes 2 and 3, high byte first. The casts stop a byte above
        // 127 from becoming negative: 0xFF 0xFE gives 65534.
        out.push_back(static_cast<std::uint8_t>(p[2]) << 8 | static_cast<std::uint8_t>(p[3]));
    }
    return out;
}

using Seq = std::vector<int>;

TEST(RtpReorderBufferTest, PushesReleaseInOrderAcrossGapsAndWrap) {
    struct Case {
        const char* name;
        std::vector<int> pushes;
        std::vector<Seq> released;
    };
    // Entry i of `released` is what push i returns. In the last case 100 goes out and 101 is
    // expected next. 102 is held, its copy and the old 95 are dropped, and 101 then releases
    // itself and 102.
    const Case cases[] = {
        {"in order", {10, 11, 12}, {{10}, {11}, {12}}},
        {"one swapped", {10, 12, 11}, {{10}, {}, {11, 12}}},
        {"wrap", {65534, 65535, 0, 1}, {{65534}, {65535}, {0}, {1}}},
        {"late and duplicate dropped", {100, 102, 102, 95, 101}, {{100}, {}, {}, {}, {101, 102}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RtpReorderBuffer buffer;
        for (std::size_t i = 0; i < c.pushes.size(); ++i) {
            EXPECT_EQ(sequences(buffer.push(packet(static_cast<std::uint16_t>(c.pushes[i])), Time(1000 * i))),
                      c.released[i])
                << "push " << i;
        }
        // Each case ends with no packet held, so no timer may remain.
        EXPECT_EQ(buffer.deadline(), std::nullopt);
    }
}

TEST(RtpReorderBufferTest, GapIsGivenUpAfterThirtyMilliseconds) {
    RtpReorderBuffer buffer;
    EXPECT_EQ(sequences(buffer.push(packet(10), 0ms)), Seq{10});
    EXPECT_EQ(sequences(buffer.push(packet(12), 5ms)), Seq{});
    // The 30 ms count from the arrival of the packet that revealed the gap, 5 + 30 = 35, not from
    // the last one released.
    EXPECT_EQ(buffer.deadline(), Time(35ms));
    EXPECT_EQ(sequences(buffer.drain(Time(35ms) - Time(1))), Seq{});
    EXPECT_EQ(sequences(buffer.drain(35ms)), Seq{12});
    EXPECT_EQ(buffer.expected(), 13);
    EXPECT_EQ(buffer.deadline(), std::nullopt);
    // The gap's packet arriving after it was given up is late.
    EXPECT_EQ(sequences(buffer.push(packet(11), 36ms)), Seq{});
}

TEST(RtpReorderBufferTest, SixtyFifthHeldPacketSkipsTheGapAtOnce) {
    RtpReorderBuffer buffer;
    buffer.push(packet(0), 0ms);
    // Packets 2 to 65 are 64 held packets, all waiting for 1. Packet 66 is one too many, so the
    // gap is skipped without waiting for the deadline, and 2 to 66 come out, 65 in all.
    for (int s = 2; s <= 65; ++s) {
        ASSERT_TRUE(buffer.push(packet(static_cast<std::uint16_t>(s)), 1ms).empty());
    }
    const auto released = sequences(buffer.push(packet(66), 1ms));
    ASSERT_EQ(released.size(), 65u);
    EXPECT_EQ(released.front(), 2);
    EXPECT_EQ(released.back(), 66);
}

TEST(RtpReorderBufferTest, JumpOfAThousandFlushesAndRestarts) {
    RtpReorderBuffer buffer;
    EXPECT_EQ(sequences(buffer.push(packet(99), 0ms)), Seq{99});
    EXPECT_EQ(sequences(buffer.push(packet(1099), 1ms)), Seq{});  // distance 999 from 100: held
    // From the expected 100 this is a distance of 1000, which counts as a restart: the held 1099
    // is flushed first, then 1100 goes out and numbering continues from it.
    EXPECT_EQ(sequences(buffer.push(packet(1100), 2ms)), (Seq{1099, 1100}));
    EXPECT_EQ(buffer.expected(), 1101);
    // Backwards by a thousand restarts too.
    EXPECT_EQ(sequences(buffer.push(packet(101), 3ms)), Seq{101});
}

TEST(RtpReorderBufferTest, OtherSourcesAndBadDatagramsAreNotHeld) {
    RtpReorderBuffer buffer;
    // Neither a short datagram nor one of another RTP version locks a source.
    EXPECT_TRUE(buffer.push(QByteArray(11, 0), 0ms).empty());
    EXPECT_TRUE(buffer.push(rtpPacket(7, 0, "x", false, 0x999, 1), 0ms).empty());
    // An RTCP sender report on the same port (packet type 200) is not RTP either.
    QByteArray report = rtpPacket(7, 0, QByteArray(16, 0), false, 0x999);
    // This overwrites the byte that holds the marker and the payload type, while the version stays
    // 2, so the version check alone would not reject the packet.
    report[1] = static_cast<char>(200);
    EXPECT_TRUE(buffer.push(report, 0ms).empty());
    EXPECT_EQ(buffer.expected(), std::nullopt);

    EXPECT_EQ(sequences(buffer.push(packet(10), 0ms)), Seq{10});
    EXPECT_TRUE(buffer.push(packet(12), 1ms).empty());
    // A packet of another source passes straight through. It leaves the gap at 11 alone, as the
    // next push shows by releasing 11 and 12.
    EXPECT_EQ(sequences(buffer.push(packet(500, 0x999), 2ms)), Seq{500});
    EXPECT_EQ(sequences(buffer.push(packet(11), 3ms)), (Seq{11, 12}));

    // Resetting forgets the locked source as well, so the next valid packet decides which one is
    // put in order.
    buffer.reset();
    EXPECT_EQ(sequences(buffer.push(packet(500, 0x999), 4ms)), Seq{500});
    EXPECT_EQ(sequences(buffer.push(packet(13), 4ms)), Seq{13});  // the first source is now the foreign one
}

}  // namespace
}  // namespace kestrix
