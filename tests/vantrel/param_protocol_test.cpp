// The parameter protocol engines: the value records with each autopilot's encoding, the list
// download with its re-reads of what the stream left out, and confirmed writes.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "core_error.h"
#include "engine_support.h"
#include "param_list.h"
#include "param_values.h"
#include "param_write.h"

namespace vantrel::test {
namespace {

const CommandTarget kVehicle{0, 1, 1};
// Differs from kVehicle in the system number alone, so tests using both show that answers are
// matched by vehicle.
const CommandTarget kOther{0, 2, 1};
constexpr KestrixVehicleId kVehicleId{0, 1, 1, 0};

// The wire float goes in as it is. The caller chooses the encoding, by bit_cast for bytewise or by
// plain conversion for cast.
mav::ParamValue valueOf(const char* name, float wire, std::uint8_t type, std::uint16_t index,
                        std::uint16_t count) {
    mav::ParamValue v;
    mav::set_text(v.param_id, name);
    v.param_value = wire;
    v.param_type = type;
    v.param_index = index;
    v.param_count = count;
    return v;
}

// Name and value both follow from the index: index 3 gives "P3" with the value 3.
mav::ParamValue listValue(std::uint16_t index, std::uint16_t count) {
    return valueOf(("P" + std::to_string(index)).c_str(), static_cast<float>(index),
                   mav::MavParamType::REAL32, index, count);
}

TEST(ParamValues, RecordsCarryTheValueEachAutopilotMeant) {
    using mav::ParamEncoding;
    struct Case {
        ParamEncoding encoding;
        float wire;
        std::uint8_t type;
        double value;
    };
    // Bytewise integers travel as raw bits in the float field. 4001 sent that way is a float of
    // about 5.6e-42, and -7 has the bits 0xFFFFFFF9, a NaN when read as a float, so these bits
    // must not pass through any float arithmetic before decoding.
    for (const Case c : {
             Case{ParamEncoding::bytewise, std::bit_cast<float>(std::int32_t{4001}), mav::MavParamType::INT32,
                  4001},
             Case{ParamEncoding::bytewise, std::bit_cast<float>(std::int32_t{-7}), mav::MavParamType::INT32,
                  -7},
             Case{ParamEncoding::bytewise, std::bit_cast<float>(std::uint32_t{200}), mav::MavParamType::UINT8,
                  200},
             Case{ParamEncoding::cast, 2500.0f, mav::MavParamType::INT32, 2500},
             // Reals read as their shortest decimal, for both encodings.
             Case{ParamEncoding::bytewise, 1000.002f, mav::MavParamType::REAL32, 1000.002},
             Case{ParamEncoding::cast, 0.1f, mav::MavParamType::REAL32, 0.1},
         }) {
        const auto record = paramValueRecord(kVehicleId, valueOf("X", c.wire, c.type, 3, 10), c.encoding);
        // Exact equality is intended. 1000.002f simply widened to double is 1000.00201416015625,
        // which would fail here; going through the shortest decimal gives 1000.002.
        EXPECT_EQ(record.value, c.value);
        EXPECT_EQ(record.type, c.type);
    }
    // NaN has no decimal form to round through, so it must come out as NaN. The check uses isnan
    // because NaN compares unequal even to itself.
    const auto nan = decodeParamValue(ParamEncoding::cast, std::nanf(""), mav::MavParamType::REAL32);
    EXPECT_TRUE(std::isnan(nan));

    // A name of the full 16 bytes arrives without NUL on the wire and gets one in the record.
    const auto full =
        paramValueRecord(kVehicleId, valueOf("ABCDEFGHIJKLMNOP", 1, 9, 0xFFFF, 1200), ParamEncoding::cast);
    // EXPECT_STREQ reads up to a NUL, so the record's name needs room for at least 17 bytes.
    EXPECT_STREQ(full.name, "ABCDEFGHIJKLMNOP");
    // The index 0xFFFF, which marks a value outside the list, is passed on as it came.
    EXPECT_EQ(full.index, 0xFFFF);
    EXPECT_EQ(full.count, 1200);
    EXPECT_EQ(full.vehicle.system, 1);
}

TEST(ParamValues, TheEncodingFollowsTheCapabilitiesThenTheAutopilot) {
    using mav::ParamEncoding;
    // Without known capabilities the autopilot decides: bytewise for PX4, cast for ArduPilot.
    EXPECT_EQ(paramEncodingOf(mav::MavAutopilot::PX4, std::nullopt), ParamEncoding::bytewise);
    EXPECT_EQ(paramEncodingOf(mav::MavAutopilot::ARDUPILOTMEGA, std::nullopt), ParamEncoding::cast);
    // A capability bit overrides the autopilot's usual encoding.
    EXPECT_EQ(paramEncodingOf(mav::MavAutopilot::PX4, mav::MavProtocolCapability::PARAM_ENCODE_C_CAST),
              ParamEncoding::cast);
    EXPECT_EQ(paramEncodingOf(mav::MavAutopilot::GENERIC, mav::MavProtocolCapability::PARAM_ENCODE_BYTEWISE),
              ParamEncoding::bytewise);
    // Capabilities that are known but name neither encoding count the same as unknown ones, so PX4
    // stays bytewise.
    EXPECT_EQ(paramEncodingOf(mav::MavAutopilot::PX4, std::uint64_t{0}), ParamEncoding::bytewise);
}

struct ListFixture {
    // Delivers a value at the current simulated time without moving the clock, and returns the
    // downloads that this value ended.
    std::vector<KestrixParamListResult> feed(const mav::ParamValue& value,
                                             const CommandTarget& from = kVehicle) {
        return downloads.onValue(from, value, time.now);
    }
    // Gathers the reads sent since the fixture was built, so the expected lists in a test grow
    // from check to check.
    std::vector<std::int16_t> readIndexes() const {
        std::vector<std::int16_t> out;
        for (const auto& r : sink.all<mav::ParamRequestRead>()) {
            out.push_back(r.param_index);
        }
        return out;
    }

    ManualTime time;
    RecordingSink sink;
    RoundTrips roundTrips{{100ms, 20ms, 100ms}};
    // Declared last because it is built from the sink and the round trips above it. The settings
    // show in the tests as three attempts, two reads at a time, and no extra silence to wait out
    // before giving up.
    ParamDownloads downloads{sink, roundTrips, ParamDownloads::Settings{3, 2, 0ms}};
};

TEST(ParamList, ReadsWhatTheStreamLeftOutAndCompletes) {
    ListFixture f;
    f.downloads.start(kVehicle, f.time.now);
    ASSERT_EQ(f.sink.all<mav::ParamRequestList>().size(), 1u);
    EXPECT_EQ(f.sink.all<mav::ParamRequestList>()[0].target_system, 1);
    // Caught by hand because the status matters as well as the throw. A running download must not
    // be restarted by a second call.
    try {
        f.downloads.start(kVehicle, f.time.now);
        FAIL() << "a second download started";
    } catch (const CoreError& e) {
        EXPECT_EQ(e.status(), KESTRIX_ERR_BUSY);
    }

    f.time.advance(4ms);
    for (std::uint16_t i = 0; i < 10; ++i) {
        // Leaves out 3, 7 and 8 but delivers 9, so receiving the last index must not be taken for
        // a complete list.
        if (i != 3 && i != 7 && i != 8) {
            EXPECT_TRUE(f.feed(listValue(i, 10)).empty());
        }
        f.time.advance(1ms);
    }
    // Values outside the list (a write's echo) and of other vehicles do not count.
    EXPECT_TRUE(f.feed(valueOf("P3", 3, mav::MavParamType::REAL32, 0xFFFF, 10)).empty());
    // Had this value or the echo before it been counted, index 3 would be missing from the reads
    // expected below.
    EXPECT_TRUE(f.feed(listValue(3, 10), kOther).empty());

    // A pause as long as a round trip ends the stream: two reads at a time.
    EXPECT_TRUE(f.downloads.poll(f.time.advance(10ms)).empty());
    // Index 9 arrived 13 ms after the start and this poll comes at 24 ms. Eleven quiet
    // milliseconds are not enough to call the stream finished; the 21 ms seen by the next poll
    // are.
    EXPECT_TRUE(f.readIndexes().empty());
    EXPECT_TRUE(f.downloads.poll(f.time.advance(10ms)).empty());
    EXPECT_EQ(f.readIndexes(), (std::vector<std::int16_t>{3, 7}));
    EXPECT_TRUE(f.feed(listValue(3, 10)).empty());
    // The answer for 3 frees one of the two places, and the read for 8 goes out from onValue
    // itself, without waiting for a poll.
    EXPECT_EQ(f.readIndexes(), (std::vector<std::int16_t>{3, 7, 8}));
    EXPECT_TRUE(f.feed(listValue(8, 10)).empty());
    // 7 stays unanswered and is read again.
    f.downloads.poll(f.time.advance(100ms));
    // Only 7 is repeated after 100 ms, as 3 and 8 have been answered.
    EXPECT_EQ(f.readIndexes(), (std::vector<std::int16_t>{3, 7, 8, 7}));
    // The last missing value ends the download at once, so the result comes from onValue and not
    // from a later poll.
    const auto done = f.feed(listValue(7, 10));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].status, KESTRIX_OK);
    EXPECT_EQ(done[0].received, 10);
    EXPECT_EQ(done[0].total, 10);
    EXPECT_EQ(done[0].vehicle.system, 1);
    EXPECT_FALSE(f.downloads.running(kVehicle.key()));
}

TEST(ParamList, GivesUpOnAnIndexThatNeverComesAndOnASilentVehicle) {
    ListFixture f;
    f.downloads.start(kVehicle, f.time.now);
    // Index 0 of 2 arrives, which makes the total known and leaves index 1 as the one to be read.
    f.feed(listValue(0, 2));
    std::vector<KestrixParamListResult> done;
    // At most 20 polls of 100 ms, so a download that never ends fails the test instead of hanging
    // it.
    for (int i = 0; i < 20 && done.empty(); ++i) {
        done = f.downloads.poll(f.time.advance(100ms));
    }
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].status, KESTRIX_ERR_TIMEOUT);
    EXPECT_EQ(done[0].received, 1);
    EXPECT_EQ(done[0].total, 2);
    // Index 1 is read three times, the number of attempts in the fixture's settings, before the
    // timeout is reported.
    EXPECT_EQ(f.readIndexes(), (std::vector<std::int16_t>{1, 1, 1}));

    ListFixture silent;
    silent.downloads.start(kVehicle, silent.time.now);
    // The loop below runs only while done is empty, so the first result has to be removed.
    done.clear();
    for (int i = 0; i < 20 && done.empty(); ++i) {
        done = silent.downloads.poll(silent.time.advance(100ms));
    }
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].status, KESTRIX_ERR_TIMEOUT);
    EXPECT_EQ(done[0].received, 0);
    // No value ever arrived to tell the count, so the total stays 0.
    EXPECT_EQ(done[0].total, 0);
    EXPECT_EQ(silent.sink.all<mav::ParamRequestList>().size(), 3u);
}

TEST(ParamList, AVehicleThatCountsAnewIsFollowed) {
    ListFixture f;
    f.downloads.start(kVehicle, f.time.now);
    f.feed(listValue(0, 3));
    f.feed(listValue(1, 3));
    // With the old count of 3 this value would have completed the list; the new count of 4 leaves
    // index 3 open.
    EXPECT_TRUE(f.feed(listValue(2, 4)).empty());  // rebooted with one more
    const auto done = f.feed(listValue(3, 4));
    ASSERT_EQ(done.size(), 1u);
    // Indexes 0 and 1, received under the old count, are kept: only 2 and 3 came after the change
    // and still four are reported.
    EXPECT_EQ(done[0].received, 4);
    EXPECT_EQ(done[0].total, 4);

    f.downloads.start(kVehicle, f.time.now);
    // Ends a download from outside, and the status passed in becomes the status of the result.
    const auto ended = f.downloads.endVehicle(kVehicle.key(), KESTRIX_ERR_NOT_CONNECTED);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].status, KESTRIX_ERR_NOT_CONNECTED);
}

TEST(ParamList, ASilenceShorterThanItsLimitOnlyDelaysTheDownload) {
    ManualTime time;
    RecordingSink sink;
    RoundTrips roundTrips{{100ms, 20ms, 100ms}};
    // Built by hand instead of through ListFixture, because the silence limit here is 5 s and not
    // 0 ms.
    ParamDownloads downloads{sink, roundTrips, ParamDownloads::Settings{3, 2, 5s}};
    downloads.start(kVehicle, time.now);
    downloads.onValue(kVehicle, listValue(0, 3), time.advance(5ms));
    // A radio fade of almost five seconds: reads go unanswered, the download waits.
    for (int i = 0; i < 49; ++i) {
        // 49 polls of 100 ms make 4.9 s since the last value, just under the limit. Three attempts
        // would be used up long before, so attempts alone must not end the download.
        EXPECT_TRUE(downloads.poll(time.advance(100ms)).empty()) << i;
    }
    downloads.onValue(kVehicle, listValue(1, 3), time.now);
    const auto done = downloads.onValue(kVehicle, listValue(2, 3), time.now);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].status, KESTRIX_OK);

    // A vehicle silent from the start is asked for its list until the limit, then given up.
    downloads.start(kOther, time.now);
    std::vector<KestrixParamListResult> ended;
    int polls = 0;
    // polls is raised only when another poll follows, so on leaving with a result it equals the
    // polls made. The bound of 100 keeps a failure from looping forever.
    while (ended.empty() && polls++ < 100) {
        ended = downloads.poll(time.advance(100ms));
    }
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].status, KESTRIX_ERR_TIMEOUT);
    // 50 polls of 100 ms are the 5 s limit; fewer would mean that the vehicle was given up too
    // early.
    EXPECT_GE(polls, 50);
}

TEST(ParamList, EndsWhateverTheVehicleSends) {
    // One value lowers the count below its own index: what came before is now the whole list.
    ListFixture f;
    f.downloads.start(kVehicle, f.time.now);
    f.feed(listValue(0, 4));
    f.feed(listValue(1, 4));
    // Index 3 lies outside the new count of 2, so it is not counted itself, while 0 and 1 now make
    // up the whole list. The result therefore says 2 received, not 3.
    const auto done = f.feed(listValue(3, 2));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].status, KESTRIX_OK);
    EXPECT_EQ(done[0].received, 2);
    EXPECT_EQ(done[0].total, 2);
    // Would throw the busy error, and so fail the test, if the finished download were still
    // registered.
    f.downloads.start(kVehicle, f.time.now);  // not busy any more

    // One value sent again and again does not hold the download open.
    ListFixture g;
    g.downloads.start(kVehicle, g.time.now);
    std::vector<KestrixParamListResult> ended;
    // The same value returns every 5 ms. If a duplicate counted as progress, the stream would
    // never seem to pause and the two missing values would never be given up.
    for (int i = 0; i < 1000 && ended.empty(); ++i) {
        g.feed(listValue(0, 3));
        ended = g.downloads.poll(g.time.advance(5ms));
    }
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].status, KESTRIX_ERR_TIMEOUT);
    EXPECT_EQ(ended[0].received, 1);
    EXPECT_EQ(ended[0].total, 3);
}

struct WriteFixture {
    ManualTime time;
    RecordingSink sink;
    // In these tests a write is sent at most three times, with 100 ms of silence before it is
    // repeated or given up.
    ParamWrites writes{sink, ParamWrites::Settings{100ms, 3}};
};

TEST(ParamWrite, SendsTheVehiclesEncodingAndReportsTheValueItKept) {
    WriteFixture f;
    f.writes.start(kVehicle, "SYS_AUTOSTART", 4010, mav::MavParamType::INT32, mav::ParamEncoding::bytewise,
                   f.time.now);
    f.writes.start(kOther, "RTL_ALT", 1000, mav::MavParamType::INT32, mav::ParamEncoding::cast, f.time.now);
    const auto sets = f.sink.all<mav::ParamSet>();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(mav::text_view(sets[0].param_id), "SYS_AUTOSTART");
    // The float field holds the bits of the integer, so they are cast back before comparing; for
    // the cast encoding below, the number itself is on the wire.
    EXPECT_EQ(std::bit_cast<std::int32_t>(sets[0].param_value), 4010);
    EXPECT_EQ(sets[0].param_type, mav::MavParamType::INT32);
    EXPECT_EQ(sets[0].target_system, 1);
    EXPECT_EQ(sets[0].target_component, 1);
    EXPECT_EQ(sets[1].param_value, 1000.0f);

    // Another name, or the name from another vehicle, answers nothing.
    EXPECT_TRUE(f.writes.onValue(kVehicle, valueOf("RTL_ALT", 0, 6, 0, 9), 0, f.time.now).empty());
    // Both the vehicle and the name must match before a value counts as an answer to a waiting
    // write.
    EXPECT_TRUE(f.writes.onValue(kOther, valueOf("SYS_AUTOSTART", 0, 6, 0, 9), 0, f.time.now).empty());
    // Another value is written again while the attempts last, then reported as what it holds.
    const auto clamped = valueOf("RTL_ALT", 1500.0f, 6, 0xFFFF, 9);
    // The vehicle holds 1500 where 1000 was asked for. The first two such answers each trigger
    // another write, making three with the original; the third finds no attempt left and ends it.
    EXPECT_TRUE(f.writes.onValue(kOther, clamped, 1500, f.time.now).empty());
    EXPECT_TRUE(f.writes.onValue(kOther, clamped, 1500, f.time.now).empty());
    EXPECT_EQ(f.sink.all<mav::ParamSet>().size(), 4u);
    const auto kept = f.writes.onValue(kOther, clamped, 1500, f.time.now);
    ASSERT_EQ(kept.size(), 1u);
    // KESTRIX_OK means that the vehicle answered, not that it took the value asked for, so a
    // caller has to compare the reported value.
    EXPECT_EQ(kept[0].status, KESTRIX_OK);
    EXPECT_EQ(kept[0].value, 1500);
    EXPECT_STREQ(kept[0].name, "RTL_ALT");
    EXPECT_EQ(kept[0].vehicle.system, 2);
    // The write to the other vehicle is untouched and still waits for its answer.
    EXPECT_EQ(f.writes.pending(), 1u);

    // The value written confirms it (the same bits on the wire).
    const auto done =
        f.writes.onValue(kVehicle, valueOf("SYS_AUTOSTART", sets[0].param_value, 6, 3, 9), 4010, f.time.now);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].value, 4010);
}

TEST(ParamWrite, AWriteAnsweredFirstByAStaleStreamedValueIsStillConfirmed) {
    WriteFixture f;
    f.writes.start(kVehicle, "WPNAV_SPEED", 0.1, mav::MavParamType::REAL32, mav::ParamEncoding::cast,
                   f.time.now);
    // Streamed before the write arrived: not a confirmation, and the write goes again.
    EXPECT_TRUE(
        f.writes.onValue(kVehicle, valueOf("WPNAV_SPEED", 5.0f, 9, 12, 900), 5.0, f.time.now).empty());
    EXPECT_EQ(f.sink.all<mav::ParamSet>().size(), 2u);
    // 0.1f widened to double is 0.10000000149011612 and not the 0.1 that was asked for, yet it
    // confirms the write. Comparing the decoded value with the requested double would miss this
    // match.
    const auto done = f.writes.onValue(kVehicle, valueOf("WPNAV_SPEED", 0.1f, 9, 12, 900),
                                       static_cast<double>(0.1f), f.time.now);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].status, KESTRIX_OK);
    EXPECT_EQ(done[0].value, static_cast<double>(0.1f));

    // A vehicle that answered only with another value and then fell silent kept that value.
    f.writes.start(kVehicle, "WPNAV_SPEED", 7, mav::MavParamType::REAL32, mav::ParamEncoding::cast,
                   f.time.now);
    // The result is left unread: 5.0 is not the 7 that was asked for, so the write is repeated and
    // the value remembered for the report below.
    f.writes.onValue(kVehicle, valueOf("WPNAV_SPEED", 5.0f, 9, 12, 900), 5.0, f.time.now);
    std::vector<KestrixParamWriteResult> kept;
    for (int i = 0; i < 5 && kept.empty(); ++i) {
        kept = f.writes.poll(f.time.advance(100ms));
    }
    ASSERT_EQ(kept.size(), 1u);
    // One answer, even with another value, turns the final silence into OK with that value; only a
    // write with no answer at all times out.
    EXPECT_EQ(kept[0].status, KESTRIX_OK);
    EXPECT_EQ(kept[0].value, 5.0);
}

TEST(ParamWrite, SilenceRepeatsTheWriteThenReportsItUnconfirmed) {
    WriteFixture f;
    f.writes.start(kVehicle, "MPC_XY_VEL_MAX", 12, mav::MavParamType::REAL32, mav::ParamEncoding::bytewise,
                   f.time.now);
    // A new write of the same name replaces the waiting one.
    f.writes.start(kVehicle, "MPC_XY_VEL_MAX", 13, mav::MavParamType::REAL32, mav::ParamEncoding::bytewise,
                   f.time.now);
    // Replacing leaves one entry, so the caller gets a single result for the name, and the
    // attempts count afresh for the new value.
    EXPECT_EQ(f.writes.pending(), 1u);
    // The polls at 100 ms and 200 ms send the second and third attempt, and the one at 300 ms
    // finds none left and reports the timeout.
    EXPECT_TRUE(f.writes.poll(f.time.advance(100ms)).empty());
    EXPECT_TRUE(f.writes.poll(f.time.advance(100ms)).empty());
    const auto done = f.writes.poll(f.time.advance(100ms));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].status, KESTRIX_ERR_TIMEOUT);
    EXPECT_STREQ(done[0].name, "MPC_XY_VEL_MAX");
    const auto sets = f.sink.all<mav::ParamSet>();
    ASSERT_EQ(sets.size(), 4u);  // the first write, then the second three times
    // The repeats carry the replacing value 13; the 12 of the first write went out just once.
    EXPECT_EQ(sets[3].param_value, 13.0f);
}

TEST(ParamWrite, IntegerTypesRefuseValuesThatAreNoNumber) {
    // NaN and infinity have no integer form, so they are refused for integer types, while a REAL32
    // parameter may hold NaN.
    EXPECT_THROW(checkParamValue(std::nan(""), KESTRIX_PARAM_INT32), CoreError);
    EXPECT_THROW(checkParamValue(INFINITY, KESTRIX_PARAM_UINT8), CoreError);
    EXPECT_NO_THROW(checkParamValue(std::nan(""), KESTRIX_PARAM_REAL32));
    EXPECT_NO_THROW(checkParamValue(-3, KESTRIX_PARAM_INT8));
}

}  // namespace
}  // namespace vantrel::test
