/*
 * Checks the transport stream built by MpegTsH264Muxer, first byte by byte for one key frame, then
 * field by field through tsPackets for stuffing, continuity counters and time stamps. A key frame
 * yields a PAT packet, a PMT packet and then video, other frames video only. Counters and the
 * extended clock live in the muxer from one accessUnit call to the next, so tests of them keep one
 * muxer, while the others start with a new one.
 */
#include <gtest/gtest.h>

#include "rtp_test_packets.h"
#include "ts_reader.h"
#include "video/mpeg_ts_h264_muxer.h"

namespace kestrix {
namespace {

using namespace testing;

// Fills a table packet up to the 188 bytes of a transport packet; the bytes after the section are
// 0xFF.
QByteArray padded(QByteArray bytes) {
    bytes.append(188 - bytes.size(), char(0xFF));
    return bytes;
}

// A key frame whose PES is exactly 176 bytes: 14 header, 6 delimiter, 12 SPS, 8 PPS, 136 IDR.
std::vector<QByteArray> exampleKeyFrame() {
    // Each unit has a 4-byte start code, and nal adds one header byte to its body, so the last one
    // is 4 + 1 + 131 = 136 bytes.
    return {startCoded(hexBytes({0x67, 0x42, 0xC0, 0x1E, 0xD9, 0x00, 0xA0, 0x47})),
            startCoded(hexBytes({0x68, 0xCE, 0x3C, 0x80})), startCoded(nal(5, 131, 0x11))};
}

// A PES of `size` bytes for a non-key frame.
std::vector<QByteArray> frameWithPes(int size) { return {startCoded(nal(1, size - 14 - 6 - 5))}; }

TEST(MpegTsH264MuxerTest, KeyFrameBytesAreExact) {
    MpegTsH264Muxer muxer;
    const QByteArray out = muxer.accessUnit(exampleKeyFrame(), 90000, true);
    // PAT, PMT and one video packet. 4 header bytes, 8 of adaptation field and the 176-byte PES
    // fill the third exactly.
    ASSERT_EQ(out.size(), 3 * 188);

    EXPECT_EQ(out.left(188), padded(hexBytes({0x47, 0x40, 0x00, 0x10, 0x00, 0x00, 0xB0, 0x0D, 0x00, 0x01, 0xC1, 0x00,
                                              0x00, 0x00, 0x01, 0xF0, 0x00, 0x2A, 0xB1, 0x04, 0xB2})));
    EXPECT_EQ(out.mid(188, 188),
              padded(hexBytes({0x47, 0x50, 0x00, 0x10, 0x00, 0x02, 0xB0, 0x12, 0x00, 0x01, 0xC1, 0x00, 0x00,
                               0xE1, 0x00, 0xF0, 0x00, 0x1B, 0xE1, 0x00, 0xF0, 0x00, 0x15, 0xBD, 0x4D, 0x56})));

    // Header, adaptation field with random access and the PCR 81000 (PTS 90000 - 9000), the
    // PES header with PTS 90000, the delimiter, then the frame's units.
    QByteArray video = hexBytes({0x47, 0x41, 0x00, 0x30, 0x07, 0x50, 0x00, 0x00, 0x9E, 0x34, 0x7E, 0x00,
                                 0x00, 0x00, 0x01, 0xE0, 0x00, 0x00, 0x80, 0x80, 0x05, 0x21, 0x00, 0x05, 0xBF, 0x21,
                                 0x00, 0x00, 0x00, 0x01, 0x09, 0xF0});
    for (const QByteArray& unit : exampleKeyFrame()) video.append(unit);
    EXPECT_EQ(out.mid(376), video);
}

TEST(MpegTsH264MuxerTest, SectionCrcs) {
    EXPECT_EQ(crc32Mpeg2(MpegTsH264Muxer::patSection()), 0u);  // a section with its CRC checks to 0
    // The published check value of CRC-32/MPEG-2 for these nine digits.
    EXPECT_EQ(crc32Mpeg2(QByteArray("123456789")), 0x0376E6E7u);
    EXPECT_EQ(MpegTsH264Muxer::pmtSection().right(4), hexBytes({0x15, 0xBD, 0x4D, 0x56}));
}

TEST(MpegTsH264MuxerTest, StuffingAtTheEndOfAFrame) {
    struct Case {
        const char* name;
        int pesSize;
        int packets;
        QByteArray lastAdaptation;  // of the last packet, without its length byte
        int lastPayload;
    };
    // The first packet holds 176 PES bytes because of its PCR, later ones up to 184. At 177 one
    // byte is left over: 4 header, 1 length, 1 flags, 181 stuffing and 1 payload make 188. One
    // byte short of full needs only the length byte, with value 0, so the field is present but
    // empty.
    const Case cases[] = {
        {"exactly fills the first", 176, 1, hexBytes({0x10, 0x00, 0x00, 0x00, 0x00, 0x7E, 0x00}), 176},
        {"one byte over", 177, 2, hexBytes({0x00}) + QByteArray(181, char(0xFF)), 1},
        {"last packet one short", 176 + 183, 2, QByteArray(), 183},
        {"last packet full", 176 + 184, 2, QByteArray(), 184},
        {"short frame", 30, 1, hexBytes({0x10, 0x00, 0x00, 0x00, 0x00, 0x7E, 0x00}) + QByteArray(146, char(0xFF)), 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MpegTsH264Muxer muxer;
        // Time stamp 9000 gives PCR 0.
        const auto packets = tsPackets(muxer.accessUnit(frameWithPes(c.pesSize), 9000, false));
        ASSERT_EQ(static_cast<int>(packets.size()), c.packets);
        EXPECT_EQ(packets.back().adaptation, c.lastAdaptation);
        // Tells the 183 and 184 cases apart, since both have empty adaptation bytes. A single
        // packet is also the first one and has the field for its PCR.
        EXPECT_EQ(packets.back().hasAdaptation, c.packets == 1 || c.lastPayload < 184);
        EXPECT_EQ(packets.back().payload.size(), c.lastPayload);
        EXPECT_TRUE(packets.front().start);
        EXPECT_EQ(packets.front().pid, 0x100);
    }
}

TEST(MpegTsH264MuxerTest, ContinuityCountsPerPidAcrossFrames) {
    MpegTsH264Muxer muxer;
    std::vector<int> video;
    std::vector<int> pat;
    for (int frame = 0; frame < 6; ++frame) {
        // 400 bytes split into 176 + 184 + 40, so three video packets per frame and 18 in all,
        // enough to take the 4-bit counter past 15. Frames 0 and 3 are key frames and bring the
        // two PAT packets.
        for (const TsPacket& p : tsPackets(muxer.accessUnit(frameWithPes(400), 3000 * frame, frame % 3 == 0))) {
            if (p.pid == 0x100) video.push_back(p.continuity);
            if (p.pid == 0) pat.push_back(p.continuity);
            if (p.pid == 0x100 && p.start) {
                // 0x10 marks a PCR, and 0x40 is added for random access on key frames.
                EXPECT_EQ(p.adaptation[0], frame % 3 == 0 ? 0x50 : 0x10);
            }
        }
    }
    EXPECT_EQ(pat, (std::vector<int>{0, 1}));
    ASSERT_EQ(video.size(), 18u);
    for (std::size_t i = 0; i < video.size(); ++i) EXPECT_EQ(video[i], static_cast<int>(i % 16));
}

// Joins the 33-bit PCR base from four bytes and the top bit of a fifth, after the flags byte. 00
// 00 9E 34 7E gives 0x9E << 9 = 80896 plus 0x34 << 1 = 104, so 81000. The packet must carry a PCR;
// nothing is checked here.
std::uint64_t pcrOf(const TsPacket& p) {
    const auto* a = reinterpret_cast<const std::uint8_t*>(p.adaptation.constData());
    return std::uint64_t{a[1]} << 25 | std::uint64_t{a[2]} << 17 | std::uint64_t{a[3]} << 9 | std::uint64_t{a[4]} << 1 |
           a[5] >> 7;
}

// The PTS starts 9 bytes into the PES header. Its 33 bits are split 3, 15 and 15, each part
// followed by a marker bit that the right shifts drop. Use it only on a packet that starts a PES
// with a PTS.
std::uint64_t ptsOf(const TsPacket& p) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(p.payload.constData()) + 9;
    return std::uint64_t{(b[0] >> 1) & 7u} << 30 | std::uint64_t{b[1]} << 22 | std::uint64_t{b[2]} >> 1 << 15 |
           std::uint64_t{b[3]} << 7 | b[4] >> 1;
}

TEST(MpegTsH264MuxerTest, ClockRunsOnAcrossTheRtpWrap) {
    MpegTsH264Muxer muxer;
    // Below 9000 the PCR wraps to just under 2^33.
    auto first = tsPackets(muxer.accessUnit(frameWithPes(100), 3000, true)).at(2);
    EXPECT_EQ(pcrOf(first), (std::uint64_t{1} << 33) - 6000);
    EXPECT_EQ(ptsOf(first), 3000u);

    // The 32-bit RTP time stamp wraps; the 33-bit PTS and PCR carry on without a jump.
    MpegTsH264Muxer wrapping;
    std::vector<std::uint64_t> pts, pcr;
    // The last stamp is 3000 ticks after 0xFFFFFFFF: the sum 0x100000BB7 loses its top bit in 32
    // bits, and the muxer has to restore it.
    for (std::uint32_t ts : {0xFFFFE000u, 0xFFFFFFFFu, 0x00000BB7u}) {
        const TsPacket p = tsPackets(wrapping.accessUnit(frameWithPes(100), ts, false)).front();
        pts.push_back(ptsOf(p));
        pcr.push_back(pcrOf(p));
    }
    EXPECT_EQ(pts, (std::vector<std::uint64_t>{0xFFFFE000u, 0xFFFFFFFFu, 0x100000BB7u}));
    EXPECT_EQ(pcr[2] - pcr[1], 3000u);
}

}  // namespace
}  // namespace kestrix
