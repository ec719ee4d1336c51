// The mission protocol engine: uploads item by item with both kinds of request, acceptance only
// after the last item, refusals, retransmission on silence and its time-out, clearing, downloads
// with their retries and time-out, and the one-transfer-per-vehicle rule.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core_error.h"
#include "engine_support.h"
#include "mission_items.h"
#include "mission_transfer.h"
#include "retry_timeout.h"

namespace vantrel::test {
namespace {

const CommandTarget kVehicle{0, 1, 1};
const CommandTarget kOther{0, 2, 1};
constexpr std::int32_t kUnset = std::numeric_limits<std::int32_t>::max();

MissionTransfers::Settings settings() {
    MissionTransfers::Settings s;
    s.attempts = 3;
    s.downloadTimeout = 1s;
    return s;
}

KestrixMissionItem item(std::uint16_t command, std::uint8_t frame, double x, double y, float z) {
    KestrixMissionItem i{};
    i.command = command;
    i.frame = frame;
    i.autocontinue = 1;
    i.param1 = 1.5f;
    i.param4 = std::numeric_limits<float>::quiet_NaN();
    i.x = x;
    i.y = y;
    i.z = z;
    return i;
}

std::vector<KestrixMissionItem> threeItems() {
    return {item(mav::MavCmd::NAV_TAKEOFF, mav::MavFrame::GLOBAL_RELATIVE_ALT_INT, 47.3977419, 8.5455938, 10),
            item(mav::MavCmd::NAV_WAYPOINT, mav::MavFrame::GLOBAL_RELATIVE_ALT, -33.8688, 151.2093, 20),
            item(mav::MavCmd::NAV_RETURN_TO_LAUNCH, mav::MavFrame::MISSION, 3, std::nan(""), 0)};
}

template <class M>
M to(std::uint8_t system, M message) {
    message.target_system = system;
    message.target_component = 190;
    return message;
}

mav::MissionRequestInt requestInt(std::uint16_t seq, std::uint8_t type = mav::MavMissionType::MISSION) {
    mav::MissionRequestInt m;
    m.seq = seq;
    m.mission_type = type;
    return to(255, m);
}

mav::MissionAck ackOf(std::uint8_t result) {
    mav::MissionAck m;
    m.type = result;
    return to(255, m);
}

struct Fixture {
    template <class M>
    std::vector<MissionOutcome> feed(const M& m, std::uint8_t from = 1) {
        return transfers.onFrame(from == 1 ? kVehicle : kOther, FrameOf(m, from), time.now);
    }

    ManualTime time;
    RecordingSink sink;
    RoundTrips roundTrips{{100ms, 20ms, 100ms}};
    MissionTransfers transfers{sink, roundTrips, 255, 190, settings()};
};

TEST(MissionUpload, AnswersEachRequestAndSucceedsOnlyOnTheFinalAcceptance) {
    Fixture f;
    f.transfers.startUpload(kVehicle, threeItems(), 42, f.time.now);
    const auto count = f.sink.all<mav::MissionCount>();
    ASSERT_EQ(count.size(), 1u);
    EXPECT_EQ(count[0].count, 3);
    EXPECT_EQ(count[0].mission_type, mav::MavMissionType::MISSION);
    EXPECT_EQ(count[0].target_system, 1);
    EXPECT_EQ(count[0].target_component, 1);
    EXPECT_EQ(f.sink.sent[0].route, (Route{0, 1}));

    // Requests for other lists and other ground stations are not ours.
    EXPECT_TRUE(f.feed(requestInt(0, mav::MavMissionType::FENCE)).empty());
    auto foreign = requestInt(0);
    foreign.target_system = 254;
    EXPECT_TRUE(f.feed(foreign).empty());
    EXPECT_TRUE(f.sink.all<mav::MissionItemInt>().empty());

    EXPECT_TRUE(f.feed(requestInt(0)).empty());
    // An acceptance before the vehicle asked for every item belongs to some other transfer.
    EXPECT_TRUE(f.feed(ackOf(mav::MavMissionResult::ACCEPTED)).empty());
    mav::MissionRequest old;
    old.seq = 1;
    EXPECT_TRUE(f.feed(to(255, old)).empty());
    EXPECT_TRUE(f.feed(requestInt(2)).empty());

    const auto ints = f.sink.all<mav::MissionItemInt>();
    ASSERT_EQ(ints.size(), 2u);
    EXPECT_EQ(ints[0].seq, 0);
    EXPECT_EQ(ints[0].command, mav::MavCmd::NAV_TAKEOFF);
    EXPECT_EQ(ints[0].x, 473977419);  // degrees * 1e7
    EXPECT_EQ(ints[0].y, 85455938);
    EXPECT_EQ(ints[0].z, 10.0f);
    EXPECT_EQ(ints[0].param1, 1.5f);
    EXPECT_TRUE(std::isnan(ints[0].param4));
    EXPECT_EQ(ints[0].autocontinue, 1);
    EXPECT_EQ(ints[0].target_system, 1);
    EXPECT_EQ(ints[1].seq, 2);
    EXPECT_EQ(ints[1].x, 3);       // frame MISSION: the number itself
    EXPECT_EQ(ints[1].y, kUnset);  // not a number: unset
    // The older request is answered with the older item.
    const auto floats = f.sink.all<mav::MissionItem>();
    ASSERT_EQ(floats.size(), 1u);
    EXPECT_EQ(floats[0].seq, 1);
    EXPECT_FLOAT_EQ(floats[0].x, -33.8688f);
    EXPECT_FLOAT_EQ(floats[0].y, 151.2093f);

    const auto done = f.feed(ackOf(mav::MavMissionResult::ACCEPTED));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].kind, MissionOutcome::Kind::upload);
    EXPECT_EQ(done[0].status, KESTRIX_OK);
    EXPECT_EQ(done[0].requestId, 42u);
    EXPECT_EQ(done[0].vehicle.system, 1);
    EXPECT_EQ(done[0].vehicle.component, 1);
    EXPECT_FALSE(f.transfers.running(kVehicle.key()));
}

TEST(MissionUpload, ARefusalEndsItWithTheStatusOfWhatWasRefused) {
    struct Case {
        std::uint8_t result;
        std::int32_t status;
        const char* named;
    };
    for (const Case c :
         {Case{mav::MavMissionResult::NO_SPACE, KESTRIX_ERR_INVALID_ARGUMENT, "MAV_MISSION_NO_SPACE"},
          Case{mav::MavMissionResult::INVALID_PARAM1, KESTRIX_ERR_INVALID_ARGUMENT, "param1 is invalid"},
          Case{mav::MavMissionResult::UNSUPPORTED_FRAME, KESTRIX_ERR_INVALID_ARGUMENT, "frame"},
          Case{mav::MavMissionResult::DENIED, KESTRIX_ERR_INVALID_STATE, "MAV_MISSION_DENIED"},
          Case{mav::MavMissionResult::OPERATION_CANCELLED, KESTRIX_ERR_CANCELED, "cancelled"},
          Case{77, KESTRIX_ERR_INVALID_ARGUMENT, "mission result 77"}}) {
        Fixture f;
        f.transfers.startUpload(kVehicle, threeItems(), 1, f.time.now);
        f.feed(requestInt(0));
        const auto done = f.feed(ackOf(c.result));
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].status, c.status) << int(c.result);
        EXPECT_NE(done[0].text.find("vehicle 1 on link 0 refused the mission upload"), std::string::npos)
            << done[0].text;
        EXPECT_NE(done[0].text.find(c.named), std::string::npos) << done[0].text;
    }
}

TEST(MissionUpload, SilenceRepeatsTheLastMessageThenTimesOut) {
    {
        Fixture f;
        f.transfers.startUpload(kVehicle, threeItems(), 1, f.time.now);
        EXPECT_TRUE(f.transfers.poll(f.time.advance(99ms)).empty());
        EXPECT_TRUE(f.transfers.poll(f.time.advance(1ms)).empty());
        EXPECT_EQ(f.sink.all<mav::MissionCount>().size(), 2u);
    }
    Fixture f;
    f.transfers.startUpload(kVehicle, threeItems(), 1, f.time.now);
    f.time.advance(5ms);
    f.feed(requestInt(0));
    EXPECT_EQ(f.sink.all<mav::MissionItemInt>().size(), 1u);
    // That exchange took 5 ms: the wait drops to its 20 ms floor.
    f.transfers.poll(f.time.advance(19ms));
    EXPECT_EQ(f.sink.all<mav::MissionItemInt>().size(), 1u);
    f.transfers.poll(f.time.advance(1ms));
    EXPECT_EQ(f.sink.all<mav::MissionItemInt>().size(), 2u);  // item 0 again
    // The vehicle asks for item 0 again right after our copy: that copy answers it already.
    f.feed(requestInt(0));
    EXPECT_EQ(f.sink.all<mav::MissionItemInt>().size(), 2u);

    std::vector<MissionOutcome> done;
    for (int i = 0; i < 10 && done.empty(); ++i) {
        done = f.transfers.poll(f.time.advance(100ms));
    }
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].status, KESTRIX_ERR_TIMEOUT);
    EXPECT_EQ(done[0].text,
              "vehicle 1 on link 0 stopped answering the mission upload after asking for item 0 of 3");
    EXPECT_EQ(f.sink.all<mav::MissionItemInt>().size(), 3u);  // three attempts in all
}

TEST(MissionUpload, AnOldItemAskedForAgainIsSentOnlyOnceItsCopyCouldHaveBeenLost) {
    Fixture f;
    f.transfers.startUpload(kVehicle, threeItems(), 1, f.time.now);
    f.time.advance(5ms);
    f.feed(requestInt(0));
    f.time.advance(1ms);
    f.feed(requestInt(1));
    f.feed(requestInt(0));  // item 0 went out 1 ms ago
    f.time.advance(19ms);
    f.feed(requestInt(0));                  // a round trip's wait later it may well have been lost
    f.transfers.poll(f.time.advance(1ms));  // silence: the newest item goes again
    std::vector<std::uint16_t> seqs;
    for (const auto& item : f.sink.all<mav::MissionItemInt>()) {
        seqs.push_back(item.seq);
    }
    EXPECT_EQ(seqs, (std::vector<std::uint16_t>{0, 1, 0, 1}));
}

TEST(MissionUpload, NoItemsClearsTheMissionAndOneTransferRunsPerVehicle) {
    Fixture f;
    f.transfers.startUpload(kVehicle, {}, 7, f.time.now);
    ASSERT_EQ(f.sink.all<mav::MissionClearAll>().size(), 1u);
    EXPECT_EQ(f.sink.all<mav::MissionClearAll>()[0].mission_type, mav::MavMissionType::MISSION);

    try {
        f.transfers.startDownload(kVehicle, 8, f.time.now);
        FAIL() << "a second transfer started";
    } catch (const CoreError& e) {
        EXPECT_EQ(e.status(), KESTRIX_ERR_BUSY);
        EXPECT_STREQ(e.what(), "vehicle 1 on link 0 is busy with a mission clear (request 7)");
    }
    f.transfers.startDownload(kOther, 9, f.time.now);  // another vehicle is free

    f.transfers.poll(f.time.advance(100ms));
    EXPECT_EQ(f.sink.all<mav::MissionClearAll>().size(), 2u);
    const auto done = f.feed(ackOf(mav::MavMissionResult::ACCEPTED));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].kind, MissionOutcome::Kind::clear);
    EXPECT_EQ(done[0].status, KESTRIX_OK);
    EXPECT_EQ(done[0].requestId, 7u);

    const auto lost =
        f.transfers.endVehicle(kOther.key(), KESTRIX_ERR_NOT_CONNECTED, "vehicle 2 on link 0 fell silent");
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].status, KESTRIX_ERR_NOT_CONNECTED);
    EXPECT_EQ(lost[0].requestId, 9u);
    EXPECT_EQ(lost[0].text, "vehicle 2 on link 0 fell silent during the mission download");
}

TEST(MissionUpload, CoordinatesThatDoNotFitTheMessageAreRefusedBeforeAnythingIsSent) {
    for (const auto& bad : {item(16, mav::MavFrame::GLOBAL_RELATIVE_ALT, 300, 0, 0),
                            item(16, mav::MavFrame::GLOBAL, 0, std::numeric_limits<double>::infinity(), 0),
                            item(16, mav::MavFrame::LOCAL_NED, 300000, 0, 0)}) {
        Fixture f;
        auto items = threeItems();
        items.push_back(bad);
        try {
            f.transfers.startUpload(kVehicle, items, 1, f.time.now);
            FAIL() << "accepted";
        } catch (const CoreError& e) {
            EXPECT_EQ(e.status(), KESTRIX_ERR_INVALID_ARGUMENT);
            EXPECT_NE(std::string(e.what()).find("mission item 3"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(f.sink.sent.empty());
        EXPECT_FALSE(f.transfers.running(kVehicle.key()));
    }
}

TEST(MissionDownload, AsksForEachItemInTurnAndAcknowledgesTheEnd) {
    Fixture f;
    f.transfers.startDownload(kVehicle, 5, f.time.now);
    ASSERT_EQ(f.sink.all<mav::MissionRequestList>().size(), 1u);
    mav::MissionCount count;
    count.count = 2;
    EXPECT_TRUE(f.feed(to(255, count)).empty());
    ASSERT_EQ(f.sink.all<mav::MissionRequestInt>().size(), 1u);
    EXPECT_EQ(f.sink.all<mav::MissionRequestInt>()[0].seq, 0);

    mav::MissionItemInt first;
    first.seq = 0;
    first.command = mav::MavCmd::NAV_WAYPOINT;
    first.frame = mav::MavFrame::GLOBAL_RELATIVE_ALT_INT;
    first.x = 240000123;
    first.y = kUnset;
    first.z = 30;
    first.current = 1;
    first.autocontinue = 1;
    EXPECT_TRUE(f.feed(to(255, first)).empty());
    EXPECT_TRUE(f.feed(to(255, first)).empty());  // a copy changes nothing
    EXPECT_EQ(f.sink.all<mav::MissionRequestInt>().size(), 2u);
    EXPECT_TRUE(f.sink.all<mav::MissionAck>().empty());

    mav::MissionItem second;  // some vehicles answer the older way
    second.seq = 1;
    second.command = mav::MavCmd::NAV_LAND;
    second.frame = mav::MavFrame::LOCAL_NED;
    second.x = 2.5f;
    second.y = -1.25f;
    second.z = 5;
    const auto done = f.feed(to(255, second));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].kind, MissionOutcome::Kind::download);
    EXPECT_EQ(done[0].status, KESTRIX_OK);
    EXPECT_EQ(done[0].requestId, 5u);
    ASSERT_EQ(done[0].items.size(), 2u);
    EXPECT_EQ(done[0].items[0].seq, 0u);
    EXPECT_DOUBLE_EQ(done[0].items[0].x, 24.0000123);
    EXPECT_TRUE(std::isnan(done[0].items[0].y));
    EXPECT_EQ(done[0].items[0].current, 1);
    EXPECT_EQ(done[0].items[0].z, 30.0f);
    EXPECT_EQ(done[0].items[1].seq, 1u);
    EXPECT_EQ(done[0].items[1].command, mav::MavCmd::NAV_LAND);
    EXPECT_EQ(done[0].items[1].x, 2.5);
    const auto acks = f.sink.all<mav::MissionAck>();
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].type, mav::MavMissionResult::ACCEPTED);
    EXPECT_EQ(acks[0].target_system, 1);
}

TEST(MissionDownload, AnEmptyMissionIsAcknowledgedAtOnce) {
    Fixture f;
    f.transfers.startDownload(kVehicle, 5, f.time.now);
    const auto done = f.feed(to(255, mav::MissionCount{}));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].status, KESTRIX_OK);
    EXPECT_TRUE(done[0].items.empty());
    EXPECT_EQ(f.sink.all<mav::MissionAck>().size(), 1u);
}

TEST(MissionDownload, RepeatsItsRequestsUntilTheDownloadTimeOut) {
    Fixture f;
    f.transfers.startDownload(kVehicle, 5, f.time.now);
    for (int i = 0; i < 9; ++i) {
        EXPECT_TRUE(f.transfers.poll(f.time.advance(100ms)).empty());
    }
    EXPECT_EQ(f.sink.all<mav::MissionRequestList>().size(), 10u);
    const auto done = f.transfers.poll(f.time.advance(100ms));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].status, KESTRIX_ERR_TIMEOUT);
    EXPECT_NE(done[0].text.find("mission download timed out"), std::string::npos);
    EXPECT_TRUE(done[0].items.empty());

    // A vehicle that refuses the download ends it at once.
    f.transfers.startDownload(kVehicle, 6, f.time.now);
    const auto refused = f.feed(ackOf(mav::MavMissionResult::ERROR));
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].status, KESTRIX_ERR_INVALID_ARGUMENT);
}

TEST(RetryTimeout, FollowsTheRoundTripWithinItsLimitsAndBacksOff) {
    RetryTimeout timeout({1500ms, 20ms, 1500ms});
    EXPECT_EQ(timeout.current(), 1500ms);
    timeout.measured(2ms);
    EXPECT_EQ(timeout.current(), 20ms);
    timeout.timedOut();
    EXPECT_EQ(timeout.current(), 40ms);
    for (int i = 0; i < 10; ++i) {
        timeout.timedOut();
    }
    EXPECT_EQ(timeout.current(), 1500ms);
    for (int i = 0; i < 20; ++i) {
        timeout.measured(100ms);
    }
    EXPECT_GT(timeout.current(), 100ms);
    EXPECT_LT(timeout.current(), 200ms);
}

}  // namespace
}  // namespace vantrel::test
