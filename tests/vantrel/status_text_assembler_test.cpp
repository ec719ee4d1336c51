// Status texts put back together from their chunks, and the sensor-health reports.
#include <gtest/gtest.h>

#include <string>

#include "engine_support.h"
#include "mavlink/text.h"
#include "status_text_assembler.h"
#include "sys_health_reports.h"

namespace vantrel::test {
namespace {

// Drives the status text assembler and the sensor-health reports with hand-made messages and a
// clock that moves only when told to, so each time limit can be tested to the millisecond.
// `onStatusText` returns the texts that a chunk completes or pushes out, which may be none, one or
// two. A text left open is released later by `poll` after a silence or by `flush` at once. The
// records carry link 2 and system 7 from this id, while the component is that of the sender.
const KestrixVehicleId kVehicle{2, 7, 1, 0};

// With the default id of 0 the text stands alone. Chunks of a longer text share a nonzero id and
// count up from sequence 0.
mav::StatusText chunk(std::string_view text, std::uint16_t id = 0, std::uint8_t seq = 0,
                      std::uint8_t severity = 3) {
    mav::StatusText m;
    m.severity = severity;
    mav::set_text(m.text, text);
    m.id = id;
    m.chunk_seq = seq;
    return m;
}

std::string textOf(const KestrixStatusText& record) { return std::string(record.text); }

struct Fixture {
    ManualTime time;
    // A text ends after 2 s without a new chunk, and at most 3 texts may wait at a time.
    StatusTextAssembler texts{kVehicle, {2s, 3}};
};

TEST(StatusTextAssembler, AStandAloneTextGoesOutAtOnceWithItsSenderAndSeverity) {
    Fixture f;
    const auto out = f.texts.onStatusText(1, chunk("PreArm: Need 3D Fix"), f.time.now);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(textOf(out[0]), "PreArm: Need 3D Fix");
    EXPECT_EQ(out[0].severity, 3);
    EXPECT_EQ(out[0].component, 1);
    EXPECT_EQ(out[0].vehicle.system, 7);
    EXPECT_EQ(out[0].vehicle.link, 2);
    EXPECT_EQ(f.texts.pending(), 0u);
}

TEST(StatusTextAssembler, ChunksAreJoinedInOrderOnTheShortLastOne) {
    Fixture f;
    const std::string a(50, 'a'), b(50, 'b');
    // Fifty bytes fill the whole text field, so more may follow and nothing goes out yet.
    EXPECT_TRUE(f.texts.onStatusText(1, chunk(a, 9, 0), f.time.now).empty());
    // Out of order and repeated chunks do not disturb the text.
    EXPECT_TRUE(f.texts.onStatusText(1, chunk(b, 9, 1), f.time.now).empty());
    // The repeated chunk is not appended again: the result has 50 + 50 + 3 bytes, not 153.
    EXPECT_TRUE(f.texts.onStatusText(1, chunk(a, 9, 0), f.time.now).empty());
    const auto out = f.texts.onStatusText(1, chunk("end", 9, 2), f.time.now);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(textOf(out[0]), a + b + "end");
    EXPECT_EQ(f.texts.pending(), 0u);
}

TEST(StatusTextAssembler, ATextOfWholeChunksEndsOnSilence) {
    Fixture f;
    const std::string a(50, 'a'), b(50, 'b');
    f.texts.onStatusText(1, chunk(a, 4, 0), f.time.now);
    f.texts.onStatusText(1, chunk(b, 4, 1), f.time.advance(1s));
    // Silence counts from the latest chunk, not the first. That chunk came at 1 s, so the text
    // still waits at 2.999 s and goes out at exactly 3 s.
    EXPECT_TRUE(f.texts.poll(f.time.advance(1999ms)).empty());
    const auto out = f.texts.poll(f.time.advance(1ms));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(textOf(out[0]), a + b);
}

TEST(StatusTextAssembler, ANewIdFromTheSameSenderEndsItsOpenTextButNotAnotherSenders) {
    Fixture f;
    const std::string a(50, 'a'), c(50, 'c');
    f.texts.onStatusText(1, chunk(a, 4, 0), f.time.now);
    // The same id from another component is a separate text, so ids are only compared within one
    // sender.
    f.texts.onStatusText(2, chunk(c, 4, 0), f.time.now);
    // One call returns two records here: first the text that the new id closes, then the short new
    // one, complete in itself. This keeps the sender's order.
    const auto out = f.texts.onStatusText(1, chunk("next", 5, 0), f.time.now);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(textOf(out[0]), a);
    EXPECT_EQ(out[0].component, 1);
    EXPECT_EQ(textOf(out[1]), "next");
    EXPECT_EQ(f.texts.pending(), 1u);  // component 2's text still waits
    const auto flushed = f.texts.flush();
    ASSERT_EQ(flushed.size(), 1u);
    EXPECT_EQ(flushed[0].component, 2);
}

TEST(StatusTextAssembler, StorageStaysBoundedWhateverTheSenderAnnounces) {
    Fixture f;
    // Chunks past what the record holds are not kept; the text is cut at 127 bytes.
    for (std::uint8_t seq = 0; seq < 255; ++seq) {
        f.texts.onStatusText(1, chunk(std::string(50, static_cast<char>('a' + seq % 26)), 8, seq),
                             f.time.now);
    }
    const auto flushed = f.texts.flush();
    ASSERT_EQ(flushed.size(), 1u);
    // The 127 bytes are 50 from chunk 0, 50 from chunk 1 and the first 27 of chunk 2.
    EXPECT_EQ(textOf(flushed[0]), std::string(50, 'a') + std::string(50, 'b') + std::string(27, 'c'));
    // Many senders at once: only `maxPending` texts wait, the oldest goes out first.
    std::vector<KestrixStatusText> out;
    // The flush above left nothing waiting. Components 1 to 3 fill the three places, then
    // component 4 pushes out 1 and component 5 pushes out 2.
    for (std::uint8_t component = 1; component <= 5; ++component) {
        for (const auto& t : f.texts.onStatusText(component, chunk(std::string(50, 'x'), 3, 0), f.time.now)) {
            out.push_back(t);
        }
    }
    EXPECT_EQ(f.texts.pending(), 3u);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].component, 1);
    EXPECT_EQ(out[1].component, 2);
}

TEST(StatusTextAssembler, ACutTextNeverEndsInsideACharacter) {
    Fixture f;
    // 48 ASCII bytes and then three-byte characters: byte 127 falls inside one.
    std::string chinese;
    while (chinese.size() < 150) {
        chinese += "未";
    }
    const std::string full = std::string(48, 'a') + chinese;
    f.texts.onStatusText(1, chunk(full.substr(0, 50), 6, 0), f.time.now);
    // The chunk border splits a character too: its first two bytes end chunk 0 and its third
    // begins this one. Chunks must therefore be joined as bytes before the end is checked for a
    // broken character.
    f.texts.onStatusText(1, chunk(full.substr(50, 50), 6, 1), f.time.now);
    f.texts.onStatusText(1, chunk(full.substr(100, 50), 6, 2), f.time.now);
    const auto out = f.texts.flush();
    ASSERT_EQ(out.size(), 1u);
    const std::string text = textOf(out[0]);
    // After the 48 ASCII bytes 79 remain, enough for 26 characters of three bytes and one byte
    // over. That odd byte is dropped, which leaves 126.
    EXPECT_EQ(text.size(), 48u + 78u);  // 26 whole characters
    EXPECT_EQ(text, full.substr(0, 126));
}

mav::SysStatus status(std::uint32_t present, std::uint32_t enabled, std::uint32_t health) {
    mav::SysStatus m;
    m.onboard_control_sensors_present = present;
    m.onboard_control_sensors_enabled = enabled;
    m.onboard_control_sensors_health = health;
    return m;
}

TEST(SysHealthReports, ReportsChangesAtOnceAndTheSameMasksOncePerSecond) {
    ManualTime time;
    SysHealthReports reports(kVehicle);
    const auto first = reports.onSysStatus(status(0x10000021, 0x10000021, 0x01), time.now);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->vehicle.system, 7);
    EXPECT_EQ(first->present, 0x10000021u);
    EXPECT_EQ(first->enabled, 0x10000021u);
    EXPECT_EQ(first->healthy, 0x01u);
    // The same masks 500 ms later are held back.
    EXPECT_FALSE(reports.onSysStatus(status(0x10000021, 0x10000021, 0x01), time.advance(500ms)));
    // A change in health alone is enough to report at once, though only 600 ms have passed since
    // the first report.
    const auto changed = reports.onSysStatus(status(0x10000021, 0x10000021, 0x10000021), time.advance(100ms));
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->healthy, 0x10000021u);
    // The second is counted from the latest report, not the first: 1599 ms after the first one
    // this is still refused, and 1 ms later it is due.
    EXPECT_FALSE(reports.onSysStatus(status(0x10000021, 0x10000021, 0x10000021), time.advance(999ms)));
    EXPECT_TRUE(reports.onSysStatus(status(0x10000021, 0x10000021, 0x10000021), time.advance(1ms)));
}

}  // namespace
}  // namespace vantrel::test
