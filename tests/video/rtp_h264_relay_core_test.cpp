#include <gtest/gtest.h>

#include "core/fake_clock.h"
#include "rtp_test_packets.h"
#include "ts_reader.h"
#include "video/rtp_h264_relay_core.h"

namespace kestrix {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using Types = std::vector<int>;

class FakePlayer final : public RtpH264RelayCore::Player {
  public:
    void write(const QByteArray& bytes) override { received.append(bytes); }
    std::int64_t unsentBytes() const override { return unsent; }

    QByteArray received;
    std::int64_t unsent = 0;
};

const QByteArray kSps = nal(7, 6);
const QByteArray kPps = nal(8, 3);

class RelayCoreTest : public ::testing::Test {
  protected:
    RelayCoreTest() : core(clock, {}, [this] { ++wanted; }) { core.begin(); }

    // One frame, one single-unit packet per NAL, the marker on the last.
    void frame(std::uint32_t timestamp, const std::vector<QByteArray>& units, std::uint32_t ssrc = 0x1234ABCD) {
        for (std::size_t i = 0; i < units.size(); ++i) {
            core.onDatagram(rtpPacket(sequence++, timestamp, units[i], i + 1 == units.size(), ssrc));
        }
    }
    void connect(FakePlayer& player) {
        ASSERT_TRUE(core.mayAcceptPlayer());
        core.playerConnected(&player);
    }
    // NAL types of every access unit the player got.
    static std::vector<Types> frames(const FakePlayer& player) {
        std::vector<Types> out;
        for (const QByteArray& es : videoAccessUnits(player.received)) out.push_back(nalTypes(es));
        return out;
    }

    FakeClock clock;
    int wanted = 0;
    RtpH264RelayCore core;
    std::uint16_t sequence = 100;
};

TEST_F(RelayCoreTest, KeyFrameWaitParameterSetsAndPacing) {
    FakePlayer player;
    connect(player);
    frame(0, {kSps, kPps, nal(1, 50)});              // no key frame yet: dropped
    frame(3000, {nal(9, 1), nal(5, 80)});            // source delimiter dropped, SPS and PPS added
    EXPECT_TRUE(player.received.isEmpty());
    clock.advance(99ms);
    EXPECT_TRUE(player.received.isEmpty());
    clock.advance(1ms);
    const auto first = tsPackets(player.received);
    ASSERT_GE(first.size(), 3u);
    EXPECT_EQ(first[0].pid, 0);
    EXPECT_EQ(first[1].pid, 0x1000);
    EXPECT_EQ(first[2].pid, 0x100);
    EXPECT_EQ(frames(player), (std::vector<Types>{{9, 7, 8, 5}}));

    clock.advance(33ms);
    frame(6000, {nal(1, 50)});
    frame(9000, {kSps, kPps, nal(5, 80)});  // carries its own parameter sets: no second copy
    clock.advance(200ms);
    EXPECT_EQ(frames(player), (std::vector<Types>{{9, 7, 8, 5}, {9, 1}, {9, 7, 8, 5}}));
    EXPECT_EQ(wanted, 0);
}

TEST_F(RelayCoreTest, FramesAreSentAtTheirDueTimes) {
    FakePlayer player;
    connect(player);
    frame(0, {kSps, kPps, nal(5, 10)});
    clock.advance(33ms);
    frame(3000, {nal(1, 10)});
    clock.advance(67ms);  // t = 100 ms: the key frame is due
    EXPECT_EQ(frames(player).size(), 1u);
    clock.advance(33ms);
    EXPECT_EQ(frames(player).size(), 2u);
}

TEST_F(RelayCoreTest, PlayerIsAskedForAtMostOncePerGrace) {
    for (int i = 0; i < 300; ++i) {  // ten seconds at 30 frames a second
        frame(3000 * i, {nal(i % 30 == 0 ? 5 : 1, 20)});
        clock.advance(33ms);
        if (i == 88) {
            EXPECT_EQ(wanted, 0) << "not before three seconds";
        }
    }
    EXPECT_EQ(wanted, 3);  // at 3, 6 and 9 s
}

TEST_F(RelayCoreTest, PlayersConnectOnlyWhileOneIsBeingOpened) {
    EXPECT_TRUE(core.mayAcceptPlayer());
    clock.advance(3s);
    EXPECT_FALSE(core.mayAcceptPlayer());
    frame(0, {nal(5, 20)});  // no player: one is asked for, and may connect for one grace
    EXPECT_EQ(wanted, 1);
    EXPECT_TRUE(core.mayAcceptPlayer());
    FakePlayer first;
    connect(first);
    EXPECT_FALSE(core.mayAcceptPlayer());
    // The screen reopens its player on its own after losing one: that one may connect too.
    core.playerLost(&first);
    EXPECT_TRUE(core.mayAcceptPlayer());
    clock.advance(2s);
    FakePlayer reopened;
    connect(reopened);
    core.playerLost(&reopened);
    clock.advance(3s);
    EXPECT_FALSE(core.mayAcceptPlayer());
    core.end();
    EXPECT_FALSE(core.mayAcceptPlayer());
}

TEST_F(RelayCoreTest, NewPlayerReplacesTheOldAndWaitsForAKeyFrame) {
    FakePlayer first, second;
    connect(first);
    frame(0, {nal(5, 20)});
    clock.advance(100ms);
    core.playerConnected(&second);
    frame(3000, {nal(1, 20)});
    frame(6000, {nal(5, 20)});
    clock.advance(200ms);
    EXPECT_EQ(frames(first).size(), 1u);
    EXPECT_EQ(frames(second), (std::vector<Types>{{9, 5}}));
    // Its muxer is fresh: counters start again at 0.
    EXPECT_EQ(tsPackets(second.received).at(2).continuity, 0);
}

TEST_F(RelayCoreTest, SecondSourceTakesOverAfterOneSecondOfSilence) {
    FakePlayer player;
    connect(player);
    frame(0, {kSps, kPps, nal(5, 20)});
    clock.advance(500ms);
    frame(777000, {nal(5, 20)}, 0x999);  // the first source is still alive: ignored
    clock.advance(1s);
    frame(888000, {nal(1, 20)}, 0x999);  // switch, then wait for a key frame
    frame(891000, {nal(5, 20)}, 0x999);
    clock.advance(200ms);
    EXPECT_EQ(frames(player), (std::vector<Types>{{9, 7, 8, 5}, {9, 7, 8, 5}}));
}

TEST_F(RelayCoreTest, LateFragmentsAreStaleUnlessTheClockRestarted) {
    FakePlayer player;
    connect(player);
    frame(90000, {nal(5, 20)});
    frame(90000, {nal(1, 20)});            // same time stamp as the frame just flushed
    frame(90000 - 20 * 90000, {nal(5, 20)});  // 20 s older: the source restarted
    clock.advance(300ms);
    EXPECT_EQ(frames(player), (std::vector<Types>{{9, 5}, {9, 5}}));
}

TEST_F(RelayCoreTest, ReorderedPacketsAndGivenUpGaps) {
    FakePlayer player;
    connect(player);
    core.onDatagram(rtpPacket(11, 0, nal(5, 20), true));
    core.onDatagram(rtpPacket(13, 3000, nal(1, 20), true));  // 12 is missing
    core.onDatagram(rtpPacket(15, 6000, nal(1, 20), true));
    core.onDatagram(rtpPacket(14, 6000, nal(1, 20), false));
    clock.advance(29ms);
    clock.advance(1ms);  // the gap is given up: 13, 14, 15 go on
    clock.advance(200ms);
    EXPECT_EQ(frames(player), (std::vector<Types>{{9, 5}, {9, 1}, {9, 1, 1}}));
}

TEST_F(RelayCoreTest, StalledPlayerDropsToTheNextKeyFrame) {
    FakePlayer player;
    connect(player);
    frame(0, {nal(5, 20)});
    clock.advance(100ms);
    player.unsent = 5 * 1024 * 1024;  // the player stopped reading
    frame(3000, {nal(1, 20)});
    clock.advance(100ms);
    player.unsent = 0;
    frame(6000, {nal(1, 20)});  // depends on the dropped frame: dropped too
    frame(9000, {nal(5, 20)});
    clock.advance(200ms);
    EXPECT_EQ(frames(player), (std::vector<Types>{{9, 5}, {9, 5}}));
}

TEST_F(RelayCoreTest, AnEndlessAccessUnitIsDroppedAndTheStreamResumesAtTheNextKeyFrame) {
    FakePlayer player;
    connect(player);
    frame(0, {kSps, kPps, nal(5, 20)});
    clock.advance(100ms);
    // A hostile sender: slices of one time stamp that never end, as single units and as one
    // fragmented unit with no end fragment.
    for (int i = 0; i < 10'000; ++i) {
        core.onDatagram(rtpPacket(sequence++, 3000, nal(1, 1400)));
        ASSERT_LE(core.heldBytes(), 4 * 1024 * 1024 + 2000);
    }
    const QByteArray huge = nal(5, 6 * 1024 * 1024);
    const auto fragments = fuA(huge, 1400);
    for (std::size_t i = 0; i + 1 < fragments.size(); ++i) core.onDatagram(rtpPacket(sequence++, 6000, fragments[i]));
    EXPECT_LE(core.heldBytes(), 4 * 1024 * 1024 + 2000);
    frame(9000, {nal(1, 20)});  // depends on what was dropped
    frame(12000, {nal(5, 20)});
    clock.advance(300ms);
    EXPECT_EQ(frames(player), (std::vector<Types>{{9, 7, 8, 5}, {9, 7, 8, 5}}));
    EXPECT_EQ(core.heldBytes(), 0);
}

}  // namespace
}  // namespace kestrix
