// The events of one sender: handed on once and in order, gaps requested, given up or skipped
// when the sender has lost them, and bounded whatever sequence numbers arrive.
#include <gtest/gtest.h>

#include <vector>

#include "engine_support.h"
#include "event_sequence.h"
#include "mavlink/enums.h"

namespace vantrel::test {
namespace {

constexpr std::uint8_t kGcsSystem = 255;
constexpr std::uint8_t kSender = 1;
// Requests must leave on this route, and its second value, 7, is what `Fixture::requests` expects
// as their target system.
const Route kRoute{3, 7};

mav::Event event(std::uint16_t sequence, std::uint32_t id = 27825120) {
    mav::Event e;
    e.id = id;
    e.sequence = sequence;
    e.arguments[0] = static_cast<std::uint8_t>(sequence);
    return e;
}

mav::CurrentEventSequence current(std::uint16_t sequence, std::uint8_t flags = 0) {
    mav::CurrentEventSequence c;
    c.sequence = sequence;
    c.flags = flags;
    return c;
}

// An answer that `sequence` cannot be sent again, with the oldest event the sender still keeps.
// `target` defaults to our own system; another value makes it an answer to someone else.
mav::ResponseEventError unavailable(std::uint16_t sequence, std::uint16_t oldest,
                                    std::uint8_t target = kGcsSystem) {
    mav::ResponseEventError e;
    e.sequence = sequence;
    e.sequence_oldest_available = oldest;
    e.target_system = target;
    e.target_component = 190;
    e.reason = mav::MavEventErrorReason::UNAVAILABLE;
    return e;
}

std::vector<std::uint16_t> sequences(const std::vector<mav::Event>& events) {
    std::vector<std::uint16_t> out;
    for (const auto& e : events) {
        out.push_back(e.sequence);
    }
    return out;
}

using Range = std::pair<std::uint16_t, std::uint16_t>;

// Drives one `EventSequence` by hand. Whatever its entry points return goes through `add`, so
// `delivered` holds the sequence numbers in the order they were handed on, while `sink` keeps the
// requests that were sent.
struct Fixture {
    ManualTime time;
    RecordingSink sink;
    // As the tests below show: 500 ms between requests, 3 requests before a gap is given up, and
    // 16 as the widest distance that is still waited for.
    EventSequence events{kRoute, kSender, kGcsSystem, {500ms, 3, 16}};
    std::vector<std::uint16_t> delivered;

    void on(const mav::Event& e) { add(events.onEvent(e, time.now, sink)); }
    void on(const mav::CurrentEventSequence& c) { add(events.onCurrentSequence(c, time.now, sink)); }
    void on(const mav::ResponseEventError& e) { add(events.onError(e, time.now, sink)); }
    void poll() { add(events.poll(time.now, sink)); }
    void add(const std::vector<mav::Event>& out) {
        for (auto s : sequences(out)) {
            delivered.push_back(s);
        }
    }
    // Besides collecting the requested ranges, checks that what was sent took the right route and
    // names the sender as its target, so a test that calls this gets those checks too.
    std::vector<Range> requests() const {
        std::vector<Range> out;
        for (const auto& sent : sink.sent) {
            EXPECT_EQ(sent.route, kRoute);
        }
        for (const auto& r : sink.all<mav::RequestEvent>()) {
            EXPECT_EQ(r.target_system, 7);
            EXPECT_EQ(r.target_component, kSender);
            out.emplace_back(r.first_sequence, r.last_sequence);
        }
        return out;
    }
};

TEST(EventSequence, InOrderEventsGoOnAtOnceAndRepeatsAreDropped) {
    Fixture f;
    f.on(event(40));  // the first one heard starts the sequence; nothing older is asked for
    f.on(event(41));
    f.on(event(41));
    f.on(event(40));
    f.on(event(42));
    EXPECT_EQ(f.delivered, (std::vector<std::uint16_t>{40, 41, 42}));
    EXPECT_TRUE(f.sink.sent.empty());
    EXPECT_FALSE(f.events.waiting());
}

TEST(EventSequence, AGapIsRequestedAndFilledBeforeTheLaterEventsGoOn) {
    Fixture f;
    f.on(event(0));
    f.on(event(1));
    f.on(event(4));
    // 5 is held behind the same gap 2 to 3, which is already requested, so it causes no second
    // request.
    f.on(event(5));
    EXPECT_EQ(f.delivered, (std::vector<std::uint16_t>{0, 1}));
    EXPECT_EQ(f.requests(), (std::vector<Range>{{2, 3}}));
    EXPECT_TRUE(f.events.waiting());
    // 3 arrives before 2 and is held as well; only 2 closes the gap and lets 2, 3, 4 and 5 go on
    // together.
    f.on(event(3));
    f.on(event(2));
    EXPECT_EQ(f.delivered, (std::vector<std::uint16_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(f.events.waiting());
    f.time.advance(5s);
    f.poll();
    EXPECT_EQ(f.requests().size(), 1u);  // nothing asked again
}

TEST(EventSequence, SeveralHolesAreRequestedRunByRun) {
    Fixture f;
    f.on(event(10));
    f.on(event(12));
    f.on(event(15));  // a new hole while the first is out is asked for at once
    EXPECT_EQ(f.requests(), (std::vector<Range>{{11, 11}, {13, 14}}));
    f.time.advance(500ms);
    f.poll();  // the retry asks for both
    EXPECT_EQ(f.requests(), (std::vector<Range>{{11, 11}, {13, 14}, {11, 11}, {13, 14}}));
    // 11 fills the first hole, so 12 goes on too; 15 stays held until both 13 and 14 are there.
    f.on(event(11));
    EXPECT_EQ(f.delivered, (std::vector<std::uint16_t>{10, 11, 12}));
    f.on(event(14));
    f.on(event(13));
    EXPECT_EQ(f.delivered, (std::vector<std::uint16_t>{10, 11, 12, 13, 14, 15}));
}

TEST(EventSequence, UnansweredRequestsAreRetriedThenTheHeldEventsGoOnWithoutTheGap) {
    Fixture f;
    f.on(event(0));
    f.on(event(3));
    // The first request goes out at 0 ms. Each round polls 1 ms too early, which sends nothing,
    // and then on time, which repeats it: requests at 0, 500 and 1000 ms make the 3 allowed.
    for (int i = 0; i < 2; ++i) {
        f.time.advance(499ms);
        f.poll();
        f.time.advance(1ms);
        f.poll();
    }
    EXPECT_EQ(f.requests().size(), 3u);
    EXPECT_EQ(f.delivered, (std::vector<std::uint16_t>{0}));
    // At 1500 ms the tries are used up, so the gap 1 to 2 is dropped and the held 3 goes on.
    f.time.advance(500ms);
    f.poll();
    EXPECT_EQ(f.delivered, (std::vector<std::uint16_t>{0, 3}));
    EXPECT_FALSE(f.events.waiting());
    f.on(event(2));  // too late: behind what went on
    f.on(event(4));
    EXPECT_EQ(f.delivered, (std::vector<std::uint16_t>{0, 3, 4}));
}

TEST(EventSequence, EventsTheSenderNoLongerHasAreSkipped) {
    Fixture f;
    f.on(event(0));
    // 1 to 4 are now missing and 5 is held behind them.
    f.on(event(5));
    f.on(unavailable(3, 4, 200));  // for another ground station
    EXPECT_EQ(f.delivered, (std::vector<std::uint16_t>{0}));
    // 1 to 3 are older than the oldest it keeps; 4 is still coming.
    f.on(unavailable(1, 4));
    EXPECT_EQ(f.delivered, (std::vector<std::uint16_t>{0}));
    // With 1 to 3 skipped, 4 is the next one expected, so it goes on and releases 5.
    f.on(event(4));
    EXPECT_EQ(f.delivered, (std::vector<std::uint16_t>{0, 4, 5}));
    EXPECT_FALSE(f.events.waiting());
}

TEST(EventSequence, TheCurrentSequenceRevealsLostEventsButNoHistory) {
    Fixture f;
    // Nothing has been heard before, so 99 only marks the position: 100 is expected next, and 99
    // and older are not asked for.
    f.on(current(99));  // first contact: starts after it
    f.on(current(99));
    EXPECT_TRUE(f.sink.sent.empty());
    f.on(event(100));
    f.on(current(100));  // up to date
    EXPECT_TRUE(f.sink.sent.empty());
    f.on(current(102));  // 101 and 102 never arrived
    EXPECT_EQ(f.requests(), (std::vector<Range>{{101, 102}}));
    f.on(event(101));
    f.on(event(102));
    EXPECT_EQ(f.delivered, (std::vector<std::uint16_t>{100, 101, 102}));
    EXPECT_FALSE(f.events.waiting());
}

// The numbers have 16 bits, so 65535 is followed by 0. The gap between 65534 and 1 is the two
// events 65535 and 0, and its request has a first number larger than its last.
TEST(EventSequence, SequenceNumbersWrapAround) {
    Fixture f;
    f.on(event(65534));
    f.on(event(1));
    EXPECT_EQ(f.requests(), (std::vector<Range>{{65535, 0}}));
    f.on(event(0));
    f.on(event(65535));
    EXPECT_EQ(f.delivered, (std::vector<std::uint16_t>{65534, 65535, 0, 1}));
}

// A jump that is too wide is not treated as a gap: held events go on first, without what they
// waited for, and the sequence then continues from the new number.
TEST(EventSequence, GapsTooWideToAskForRestartTheSequence) {
    struct Case {
        const char* name;
        std::uint16_t next;
    };
    for (const Case& c : {Case{"far ahead", 30000}, Case{"far back, a restarted sender", 3}}) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.on(event(1000));
        f.on(event(1002));  // held behind a gap
        // 1001 is expected here. Both 30000 and 3 are further away than the limit of 16, so the
        // held 1002 goes on and the new event directly after it.
        f.on(event(c.next));
        EXPECT_EQ(f.delivered, (std::vector<std::uint16_t>{1000, 1002, c.next}));
        EXPECT_EQ(f.requests().size(), 1u);  // only the small gap was asked for
        EXPECT_EQ(f.events.held(), 0u);
        EXPECT_FALSE(f.events.waiting());
    }
    Fixture f;
    f.on(event(10));
    // 11 to 27 would be missing, which is 17 events and one more than the limit, so the sequence
    // moves on to 27 without a request and 28 is next.
    f.on(current(10 + 17));  // more missing than may be asked for
    EXPECT_TRUE(f.sink.sent.empty());
    f.on(event(28));
    EXPECT_EQ(f.delivered, (std::vector<std::uint16_t>{10, 28}));
}

TEST(EventSequence, ARestartedSenderIsFollowedFromItsFirstEvent) {
    Fixture f;
    f.on(event(30));
    // The reset flag makes the numbers count from 0 again, so 2 means that 0 to 2 exist and are
    // missing, not that 2 is an old event behind 30.
    f.on(current(2, mav::MavEventCurrentSequenceFlags::RESET));
    EXPECT_EQ(f.requests(), (std::vector<Range>{{0, 2}}));
    f.on(event(0));
    f.on(event(1));
    f.on(event(2));
    // The sequence already stands at 2, so the repeated flag must not start it over; otherwise 0
    // to 2 would be requested and delivered twice.
    f.on(current(2, mav::MavEventCurrentSequenceFlags::RESET));  // the flag may stay for a while
    EXPECT_EQ(f.delivered, (std::vector<std::uint16_t>{30, 0, 1, 2}));
    EXPECT_EQ(f.requests().size(), 1u);
}

TEST(EventSequence, HeldEventsStayBoundedAndGoOnWhenTheSenderIsGone) {
    Fixture f;
    f.on(event(0));
    // 1 is missing, so the 15 events from 2 to 16 are held behind it.
    for (std::uint16_t s = 2; s <= 16; ++s) {
        f.on(event(s));
    }
    EXPECT_EQ(f.events.held(), 15u);
    // 18 lies 17 past the expected 1, over the limit of 16.
    f.on(event(18));  // beyond the widest gap: the held ones go on, the sequence restarts
    EXPECT_EQ(f.events.held(), 0u);
    f.on(event(20));
    EXPECT_EQ(f.events.held(), 1u);
    f.add(f.events.flush());
    EXPECT_EQ(f.delivered.back(), 20);
    // 0, the 15 held events, 18, and 20, which `flush` hands on although 19 never came: 18 in
    // total.
    EXPECT_EQ(f.delivered.size(), 18u);
}

}  // namespace
}  // namespace vantrel::test
