#include <gtest/gtest.h>

#include "rtp_test_packets.h"
#include "video/rtp_h264_depacketizer.h"

namespace kestrix {
namespace {

using namespace testing;
using Units = std::vector<QByteArray>;

TEST(RtpH264DepacketizerTest, HeaderFieldsPayloadOffsetAndPadding) {
    // Two CSRCs and an extension of length 1: the payload starts at 12 + 8 + 8 = 28.
    QByteArray packet = rtpPacket(5, 0xDEADBEEF, {}, true);
    packet[0] = static_cast<char>(0x80 | 0x10 | 2);
    packet.append(QByteArray(8, 0x11));                      // CSRCs
    packet.append(hexBytes({0xBE, 0xDE, 0x00, 0x01}));       // extension header, length 1
    packet.append(QByteArray(4, 0x22));                      // extension body
    ASSERT_EQ(packet.size(), 28);
    packet.append(nal(1, 3));
    RtpH264Depacketizer depacketizer;
    EXPECT_EQ(depacketizer.push(packet), Units{startCoded(nal(1, 3))});
    EXPECT_EQ(depacketizer.timestamp, 0xDEADBEEFu);
    EXPECT_TRUE(depacketizer.marker);

    // Padding: the last byte counts the padding, itself included.
    QByteArray padded = rtpPacket(6, 1, nal(1, 4) + hexBytes({0, 0, 3}));
    padded[0] = static_cast<char>(0x80 | 0x20);
    EXPECT_EQ(depacketizer.push(padded), Units{startCoded(nal(1, 4))});
    EXPECT_FALSE(depacketizer.marker);

    // An extension header cut short yields nothing.
    QByteArray cut = rtpPacket(7, 2, hexBytes({0xBE, 0xDE}));
    cut[0] = static_cast<char>(0x90);
    EXPECT_TRUE(depacketizer.push(cut).empty());
}

TEST(RtpH264DepacketizerTest, EmptyAndWrongVersionPackets) {
    RtpH264Depacketizer depacketizer;
    // A bare header still reports its time stamp and marker.
    EXPECT_TRUE(depacketizer.push(rtpPacket(1, 3000, {}, true)).empty());
    EXPECT_EQ(depacketizer.timestamp, 3000u);
    EXPECT_TRUE(depacketizer.marker);
    // Version 1 changes nothing.
    EXPECT_TRUE(depacketizer.push(rtpPacket(2, 6000, nal(1, 2), false, 0x1234ABCD, 1)).empty());
    EXPECT_EQ(depacketizer.timestamp, 3000u);
    EXPECT_TRUE(depacketizer.marker);
    EXPECT_TRUE(depacketizer.push(QByteArray(11, char(0x80))).empty());
}

TEST(RtpH264DepacketizerTest, FuAReassembly) {
    const QByteArray idr = nal(5, 20, 0x33);
    const auto fragments = fuA(idr, 8);  // start, middle, end
    ASSERT_EQ(fragments.size(), 3u);
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint16_t, QByteArray>> packets;
        Units last;
    };
    const Case cases[] = {
        {"start middle end", {{1, fragments[0]}, {2, fragments[1]}, {3, fragments[2]}}, {startCoded(idr)}},
        {"gap before end", {{1, fragments[0]}, {2, fragments[1]}, {4, fragments[2]}}, {}},
        {"end without start", {{3, fragments[2]}}, {}},
        {"start and end in one", {{1, fuA(nal(5, 4), 8)[0]}}, {startCoded(nal(5, 4))}},
        {"new start drops the old", {{1, fragments[0]}, {2, fragments[0]}, {3, fragments[1]}, {4, fragments[2]}},
         {startCoded(idr)}},
        {"too short", {{1, hexBytes({0x7C, 0x85})}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RtpH264Depacketizer depacketizer;
        Units out;
        for (const auto& [sequence, payload] : c.packets) out = depacketizer.push(rtpPacket(sequence, 0, payload));
        EXPECT_EQ(out, c.last);
    }
    // The rebuilt header keeps F and NRI of the indicator with the type of the FU header.
    RtpH264Depacketizer depacketizer;
    const Units unit = depacketizer.push(rtpPacket(1, 0, hexBytes({0x5C, 0xC5, 0xAA})));
    ASSERT_EQ(unit.size(), 1u);
    EXPECT_EQ(unit[0], hexBytes({0, 0, 0, 1, 0x45, 0xAA}));
}

TEST(RtpH264DepacketizerTest, AFragmentRunWithNoEndIsDroppedAtTheBound) {
    RtpH264Depacketizer depacketizer;
    const auto start = fuA(nal(5, 2800), 1400)[0];
    QByteArray middle = start;
    middle[1] = static_cast<char>(middle[1] & 0x1F);  // neither start nor end
    std::uint16_t sequence = 0;
    depacketizer.push(rtpPacket(sequence++, 0, start));
    int dropped = 0;
    for (int i = 0; i < 100'000; ++i) {
        depacketizer.push(rtpPacket(sequence++, 0, middle));
        dropped += depacketizer.droppedUnit ? 1 : 0;
    }
    // Dropped once, at the bound; the continuations after it have no start and are ignored.
    EXPECT_EQ(dropped, 1);
    // A whole unit afterwards comes through.
    const QByteArray idr = nal(5, 20, 0x33);
    Units out;
    for (const QByteArray& fragment : fuA(idr, 8)) out = depacketizer.push(rtpPacket(sequence++, 0, fragment));
    EXPECT_EQ(out, Units{startCoded(idr)});
    EXPECT_FALSE(depacketizer.droppedUnit);
}

TEST(RtpH264DepacketizerTest, StapAAndParameterSets) {
    const QByteArray sps = nal(7, 6), pps = nal(8, 3);
    RtpH264Depacketizer depacketizer;
    EXPECT_EQ(depacketizer.push(rtpPacket(1, 0, stapA({sps, pps}))), (Units{startCoded(sps), startCoded(pps)}));
    EXPECT_EQ(depacketizer.sps, startCoded(sps));
    EXPECT_EQ(depacketizer.pps, startCoded(pps));

    // The second entry claims more than remains: only the first comes out.
    QByteArray truncated = stapA({nal(1, 2)});
    appendU16(truncated, 50);
    truncated.append(nal(1, 3));
    EXPECT_EQ(depacketizer.push(rtpPacket(2, 0, truncated)), Units{startCoded(nal(1, 2))});
    // Unsupported packet types (STAP-B, FU-B, reserved) yield nothing.
    for (int type : {0, 25, 29, 31}) {
        EXPECT_TRUE(depacketizer.push(rtpPacket(3, 0, hexBytes({type, 1, 2, 3}))).empty()) << type;
    }
}

TEST(RtpH264DepacketizerTest, ForeignSourceUntilUnlocked) {
    RtpH264Depacketizer depacketizer;
    depacketizer.push(rtpPacket(1, 100, nal(7, 2)));
    const QByteArray other = rtpPacket(900, 5000, nal(1, 2), true, 0x777);
    EXPECT_TRUE(depacketizer.push(other).empty());
    EXPECT_TRUE(depacketizer.foreignSsrc);
    EXPECT_EQ(depacketizer.timestamp, 100u);
    depacketizer.unlock();
    EXPECT_EQ(depacketizer.push(other), Units{startCoded(nal(1, 2))});
    EXPECT_FALSE(depacketizer.foreignSsrc);
    EXPECT_TRUE(depacketizer.sps.has_value());
}

}  // namespace
}  // namespace kestrix
