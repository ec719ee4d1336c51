// The mission protocol engine: uploads the vehicle drives (items only when asked for, always as
// MISSION_ITEM_INT, restarts followed, out-of-sequence answers survived), the read-back when the
// final acknowledgement is lost, the protocol's waits and retries, clearing, downloads, frames of
// earlier transfers, and the one-transfer-per-vehicle rule.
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
    s.retries = 2;
    s.downloadTimeout = 10s;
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

mav::MissionCount countOf(std::uint16_t n) {
    mav::MissionCount m;
    m.count = n;
    return to(255, m);
}

struct Fixture {
    // Each frame of the vehicle carries the next sequence number, as on the wire.
    template <class M>
    std::vector<MissionOutcome> feed(const M& m, std::uint8_t from = 1) {
        return transfers.onFrame(from == 1 ? kVehicle : kOther, FrameOf(m, from, 1, ++frameSeq), time.now);
    }
    // A copy of the frame the link delivered last.
    template <class M>
    std::vector<MissionOutcome> again(const M& m) {
        return transfers.onFrame(kVehicle, FrameOf(m, 1, 1, frameSeq), time.now);
    }
    std::vector<std::uint16_t> itemsSent() const {
        std::vector<std::uint16_t> seqs;
        for (const auto& item : sink.all<mav::MissionItemInt>()) {
            seqs.push_back(item.seq);
        }
        return seqs;
    }
    // Runs the upload of `items` up to the vehicle's request for the last one.
    void uploadToTheLastItem(const std::vector<KestrixMissionItem>& items, bool arduPilot = false) {
        transfers.startUpload(kVehicle, items, 1, time.now, arduPilot);
        for (std::uint16_t i = 0; i < items.size(); ++i) {
            feed(requestInt(i));
        }
    }
    // The vehicle answers a read-back with `held`.
    std::vector<MissionOutcome> holds(const std::vector<KestrixMissionItem>& held) {
        std::vector<MissionOutcome> done = feed(countOf(static_cast<std::uint16_t>(held.size())));
        for (std::uint16_t i = 0; i < held.size() && done.empty(); ++i) {
            done = feed(to(255, toItemInt(held[i], i)));
        }
        return done;
    }

    std::uint8_t frameSeq = 0;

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

    // The older request is answered with MISSION_ITEM_INT too: float degrees would move waypoints.
    EXPECT_TRUE(f.sink.all<mav::MissionItem>().empty());
    const auto ints = f.sink.all<mav::MissionItemInt>();
    ASSERT_EQ(ints.size(), 3u);
    EXPECT_EQ(ints[0].seq, 0);
    EXPECT_EQ(ints[0].command, mav::MavCmd::NAV_TAKEOFF);
    EXPECT_EQ(ints[0].x, 473977419);  // degrees * 1e7
    EXPECT_EQ(ints[0].y, 85455938);
    EXPECT_EQ(ints[0].z, 10.0f);
    EXPECT_EQ(ints[0].param1, 1.5f);
    EXPECT_TRUE(std::isnan(ints[0].param4));
    EXPECT_EQ(ints[0].autocontinue, 1);
    EXPECT_EQ(ints[0].target_system, 1);
    EXPECT_EQ(ints[1].seq, 1);
    EXPECT_EQ(ints[1].x, -338688000);
    EXPECT_EQ(ints[1].y, 1512093000);
    EXPECT_EQ(ints[2].seq, 2);
    EXPECT_EQ(ints[2].x, 3);       // frame MISSION: the number itself
    EXPECT_EQ(ints[2].y, kUnset);  // not a number: unset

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

TEST(MissionUpload, WaitsTheProtocolsTimeAndOnlyTheCountIsSentAgain) {
    Fixture f;
    f.transfers.startUpload(kVehicle, threeItems(), 1, f.time.now);
    // Quick round trips do not shorten the protocol's 1.5 s.
    EXPECT_TRUE(f.transfers.poll(f.time.advance(1499ms)).empty());
    EXPECT_EQ(f.sink.all<mav::MissionCount>().size(), 1u);
    EXPECT_TRUE(f.transfers.poll(f.time.advance(1ms)).empty());
    EXPECT_EQ(f.sink.all<mav::MissionCount>().size(), 2u);
    f.time.advance(5ms);
    f.feed(requestInt(0));
    f.feed(requestInt(1));
    EXPECT_EQ(f.itemsSent(), (std::vector<std::uint16_t>{0, 1}));

    // Silence after an item: the vehicle asks again for what it misses, we send nothing unasked.
    std::vector<MissionOutcome> done;
    int polls = 0;
    while (done.empty() && polls++ < 100) {
        done = f.transfers.poll(f.time.advance(100ms));
    }
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(polls, 45);  // the first wait and two retries of 1.5 s each
    EXPECT_EQ(done[0].status, KESTRIX_ERR_TIMEOUT);
    EXPECT_EQ(done[0].text,
              "vehicle 1 on link 0 stopped answering the mission upload after asking for item 1 of 3");
    EXPECT_EQ(f.itemsSent(), (std::vector<std::uint16_t>{0, 1}));
    EXPECT_EQ(f.sink.all<mav::MissionCount>().size(), 2u);

    // Before any request the count is sent again on each wait, then the upload gives up.
    Fixture g;
    g.transfers.startUpload(kVehicle, threeItems(), 1, g.time.now, true);
    done.clear();
    while (done.empty()) {
        done = g.transfers.poll(g.time.advance(500ms));
    }
    EXPECT_EQ(g.sink.all<mav::MissionCount>().size(), 3u);
    EXPECT_EQ(done[0].text,
              "vehicle 1 on link 0 did not answer the mission upload (no request for the first item)");
}

TEST(MissionUpload, TheVehicleLeadsRequestsForLowerItemsAreFollowedNoneAheadOfTurn) {
    Fixture f;
    const std::vector<KestrixMissionItem> five(5, threeItems()[0]);
    f.transfers.startUpload(kVehicle, five, 1, f.time.now);
    f.feed(requestInt(0));
    f.feed(requestInt(1));
    f.feed(requestInt(2));
    f.again(requestInt(2));  // the link's copy of that request: its item is on its way
    // Our item 2 was lost; ArduPilot asks again a second later.
    f.transfers.poll(f.time.advance(1000ms));
    f.feed(requestInt(2));
    // A vehicle that starts over is followed from its new place, and moves the upload on again.
    f.time.advance(400ms);
    f.feed(requestInt(0));
    f.time.advance(400ms);
    f.feed(requestInt(1));
    // A request ahead of turn, or beyond the count, belongs to an earlier upload.
    f.feed(requestInt(4));
    f.feed(requestInt(7));
    f.feed(requestInt(2));
    f.feed(requestInt(3));
    EXPECT_EQ(f.itemsSent(), (std::vector<std::uint16_t>{0, 1, 2, 2, 0, 1, 2, 3}));
    // Its acceptance before the last request is an earlier upload's too.
    EXPECT_TRUE(f.feed(ackOf(mav::MavMissionResult::ACCEPTED)).empty());
    // Out-of-sequence answers (a copy of an item it had) do not end the upload.
    EXPECT_TRUE(f.feed(ackOf(mav::MavMissionResult::INVALID_SEQUENCE)).empty());
    EXPECT_TRUE(f.transfers.poll(f.time.advance(1400ms)).empty());
    f.feed(requestInt(4));
    // A copy of an acceptance the vehicle sent before it asked for the last item is not its answer.
    const std::uint8_t before = static_cast<std::uint8_t>(f.frameSeq - 3);
    EXPECT_TRUE(
        f.transfers
            .onFrame(kVehicle, FrameOf(ackOf(mav::MavMissionResult::ACCEPTED), 1, 1, before), f.time.now)
            .empty());
    const auto done = f.feed(ackOf(mav::MavMissionResult::ACCEPTED));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].status, KESTRIX_OK);
    EXPECT_TRUE(f.sink.all<mav::MissionRequestList>().empty());
}

TEST(MissionUpload, AVehicleGoingBackAndForthForeverStillEndsIt) {
    Fixture f;
    f.transfers.startUpload(kVehicle, threeItems(), 1, f.time.now);
    std::vector<MissionOutcome> done;
    int steps = 0;
    while (done.empty() && steps++ < 1000) {
        f.feed(requestInt(static_cast<std::uint16_t>(steps % 2)));  // 0, 1, 0, 1...: each 1 moves on
        done = f.transfers.poll(f.time.advance(100ms));
    }
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(steps, 145);  // ten seconds and 1.5 s per item
    EXPECT_EQ(done[0].status, KESTRIX_ERR_TIMEOUT);
    EXPECT_EQ(done[0].text,
              "vehicle 1 on link 0 did not finish the mission upload in time (last asked for item 1 of 3)");
}

TEST(MissionUpload, ALostFinalAcknowledgementIsSettledByReadingTheMissionBack) {
    const auto sent = threeItems();
    // The vehicle reports a global frame in its plain form and fills its own home into item 0.
    auto asHeld = sent;
    asHeld[0].frame = mav::MavFrame::GLOBAL_RELATIVE_ALT;
    asHeld[1].frame = mav::MavFrame::GLOBAL_RELATIVE_ALT_INT;
    auto withHome = asHeld;
    withHome[0].x = 24.5;
    auto changed = asHeld;
    changed[2].param1 = 9;

    struct Case {
        const char* what;
        bool arduPilot;
        bool errorAnswer;  // the vehicle answers a copy of the last item with MAV_MISSION_ERROR
        std::vector<KestrixMissionItem> held;
        std::int32_t status;
    };
    for (const Case& c : {Case{"holds what was sent", false, false, asHeld, KESTRIX_OK},
                          Case{"home of its own", true, true, withHome, KESTRIX_OK},
                          Case{"another item", false, false, changed, KESTRIX_ERR_TIMEOUT},
                          Case{"home counts on PX4", false, true, withHome, KESTRIX_ERR_TIMEOUT},
                          Case{"fewer items", false, false, {sent[0], sent[1]}, KESTRIX_ERR_TIMEOUT}}) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.uploadToTheLastItem(sent, c.arduPilot);
        if (c.errorAnswer) {
            EXPECT_TRUE(f.feed(ackOf(mav::MavMissionResult::ERROR)).empty());
        } else {
            EXPECT_TRUE(f.transfers.poll(f.time.advance(1500ms)).empty());
        }
        ASSERT_EQ(f.sink.all<mav::MissionRequestList>().size(), 1u);
        // While it reads back, late acceptances and refusals of a busy vehicle decide nothing.
        EXPECT_TRUE(f.feed(ackOf(mav::MavMissionResult::ACCEPTED)).empty());
        EXPECT_TRUE(f.feed(ackOf(mav::MavMissionResult::DENIED)).empty());
        const auto done = f.holds(c.held);
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].kind, MissionOutcome::Kind::upload);
        EXPECT_EQ(done[0].status, c.status);
        if (c.status == KESTRIX_OK) {
            EXPECT_TRUE(done[0].text.empty()) << done[0].text;
        } else {
            EXPECT_EQ(done[0].text,
                      "vehicle 1 on link 0 did not acknowledge the mission upload and holds a "
                      "mission other than the one sent: the vehicle's mission may have changed");
        }
        EXPECT_EQ(f.sink.all<mav::MissionAck>().size(), 1u);  // the read-back's end
        EXPECT_FALSE(f.transfers.running(kVehicle.key()));
    }

    // A vehicle that cannot be read back leaves the truth unknown.
    Fixture f;
    f.uploadToTheLastItem(sent);
    std::vector<MissionOutcome> done;
    while (done.empty()) {
        done = f.transfers.poll(f.time.advance(100ms));
    }
    EXPECT_EQ(done[0].status, KESTRIX_ERR_TIMEOUT);
    EXPECT_EQ(done[0].text,
              "vehicle 1 on link 0 did not acknowledge the mission upload and could not be read "
              "back: the vehicle's mission may have changed");
    EXPECT_EQ(f.sink.all<mav::MissionRequestList>().size(), 3u);
}

TEST(MissionUpload, AnArduPilotUploadThatFailsHalfwayMayHaveChangedItsMission) {
    Fixture f;
    f.transfers.startUpload(kVehicle, threeItems(), 1, f.time.now, true);
    f.feed(requestInt(0));
    f.feed(requestInt(1));
    const auto done = f.feed(ackOf(mav::MavMissionResult::OPERATION_CANCELLED));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].status, KESTRIX_ERR_CANCELED);
    EXPECT_EQ(done[0].text,
              "vehicle 1 on link 0 refused the mission upload: MAV_MISSION_OPERATION_CANCELLED (the "
              "vehicle cancelled the transfer): the vehicle's mission may have changed");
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

    f.transfers.poll(f.time.advance(1500ms));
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

TEST(MissionDownload, AsksAgainAfterTheProtocolsWaitsAndEndsWithinItsRetriesOrTimeOut) {
    Fixture f;
    f.transfers.startDownload(kVehicle, 5, f.time.now);
    f.feed(countOf(2));
    EXPECT_TRUE(f.transfers.poll(f.time.advance(249ms)).empty());
    EXPECT_EQ(f.sink.all<mav::MissionRequestInt>().size(), 1u);
    EXPECT_TRUE(f.transfers.poll(f.time.advance(1ms)).empty());  // an item is waited for 250 ms
    EXPECT_EQ(f.sink.all<mav::MissionRequestInt>().size(), 2u);
    EXPECT_TRUE(f.transfers.poll(f.time.advance(250ms)).empty());
    const auto done = f.transfers.poll(f.time.advance(250ms));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].status, KESTRIX_ERR_TIMEOUT);
    EXPECT_EQ(done[0].text, "mission download timed out: vehicle 1 on link 0 sent 0 of 2 items");
    EXPECT_TRUE(done[0].items.empty());

    // The whole download has its own limit, however the vehicle trickles.
    f.transfers.setDownloadTimeout(1s);
    f.transfers.startDownload(kVehicle, 6, f.time.now);
    std::vector<MissionOutcome> late;
    for (int i = 0; i < 12 && late.empty(); ++i) {
        late = f.transfers.poll(f.time.advance(100ms));
        if (i % 3 == 0) {
            f.feed(countOf(static_cast<std::uint16_t>(2 + i % 2)));  // counts that disagree start it over
        }
    }
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].requestId, 6u);
    EXPECT_EQ(late[0].status, KESTRIX_ERR_TIMEOUT);

    // A vehicle that refuses the download ends it at once.
    f.transfers.startDownload(kVehicle, 7, f.time.now);
    const auto refused = f.feed(ackOf(mav::MavMissionResult::ERROR));
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].status, KESTRIX_ERR_INVALID_ARGUMENT);
}

TEST(MissionDownload, AnswersOfEarlierTransfersAreNotTaken) {
    Fixture f;
    f.transfers.startDownload(kVehicle, 5, f.time.now);
    // An earlier download's count came first; the vehicle's own answer says otherwise.
    f.feed(countOf(3));
    f.feed(to(255, toItemInt(threeItems()[0], 0)));
    f.feed(countOf(2));
    EXPECT_EQ(f.sink.all<mav::MissionRequestList>().size(), 2u);  // asked anew
    f.feed(countOf(2));
    // An item not asked for, and an earlier upload's acceptance, change nothing.
    f.feed(to(255, toItemInt(threeItems()[1], 1)));
    f.feed(ackOf(mav::MavMissionResult::ACCEPTED));
    f.feed(to(255, toItemInt(threeItems()[1], 0)));
    // The vehicle has no such item: the count followed may be stale, so the list is asked anew.
    f.feed(ackOf(mav::MavMissionResult::INVALID_SEQUENCE));
    EXPECT_EQ(f.sink.all<mav::MissionRequestList>().size(), 3u);
    f.feed(countOf(2));
    f.feed(to(255, toItemInt(threeItems()[1], 0)));
    const auto done = f.feed(to(255, toItemInt(threeItems()[2], 1)));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].status, KESTRIX_OK);
    ASSERT_EQ(done[0].items.size(), 2u);
    EXPECT_TRUE(sameMissionItem(done[0].items[0], threeItems()[1]));
    EXPECT_TRUE(sameMissionItem(done[0].items[1], threeItems()[2]));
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
