/*
 * Checks a queue that sits between a source stream and a slower listener: it holds at most 32
 * entries, keeps one entry per key and one error, and delivers when the clock is flushed. Tests
 * push a burst into the source, look at the reported depth, then call flush() and compare what the
 * listener saw. The last tests cover BufferedStream, which holds early events for a listener that
 * comes later. In both, cancelling the listener also lets go of the source.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/bounded_stream_queue.h"
#include "core/buffered_stream.h"
#include "core/fake_clock.h"
#include "event_loop.h"

using namespace kestrix;
using ::testing::ElementsAre;

namespace {

struct Item {
    int key;
    int value;
    bool operator==(const Item&) const = default;
};

// What the listener saw: data as "key:value", errors as "error:<what>", the end as "done".
struct Fixture {
    // The order of the members matters: queue takes clock and source and its callback writes to
    // depths, so these come first. On destruction the subscription goes before the queue, and the
    // queue before what it uses.
    FakeClock clock;
    StreamController<Item> source{StreamOptions{.broadcast = false, .sync = true}};
    std::vector<StreamQueueDepth> depths;
    // Items with the same key compete for one place, and 32 is the capacity. In the depths
    // compared below, the first number is what is pending, the third counts dropped entries, the
    // fourth replaced ones, and the last keeps the highest fill reached.
    BoundedStreamQueue<Item, int> queue{source.stream(), [](const Item& i) { return i.key; },
                                        [this](const StreamQueueDepth& d) { depths.push_back(d); }, 32,
                                        clock};
    std::vector<std::string> seen;
    Subscription subscription;

    // Kept apart from construction so that a test can add items first or attach a listener of its
    // own.
    void listen() {
        subscription = queue.stream().listen(
            [this](const Item& i) { seen.push_back(std::to_string(i.key) + ":" + std::to_string(i.value)); },
            [this](std::exception_ptr e) {
                try {
                    // An exception_ptr can be read only by throwing it again and catching it.
                    std::rethrow_exception(e);
                } catch (const std::exception& ex) {
                    seen.push_back(std::string("error:") + ex.what());
                }
            },
            [this] { seen.push_back("done"); });
    }
    void error(const char* what) { source.addError(std::runtime_error(what)); }
};

}  // namespace

TEST(BoundedStreamQueue, OverflowDropsTheOldestAndDeliversTheRestInOrder) {
    Fixture f;
    f.listen();
    for (int k = 0; k < 40; ++k) f.source.add({k, k});
    // Delivery waits for the clock, even though the source is synchronous.
    EXPECT_TRUE(f.seen.empty());
    // 40 items into 32 places drop 8, the keys 0 to 7, so delivery starts at key 8.
    EXPECT_EQ(f.depths.back(), (StreamQueueDepth{32, 32, 8, 0, 0, 32}));

    f.clock.flush();
    ASSERT_EQ(f.seen.size(), 32u);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(f.seen[static_cast<size_t>(i)], std::to_string(i + 8) + ":" + std::to_string(i + 8));
    // Delivery empties the queue but leaves the counters and the highest fill as they were.
    EXPECT_EQ(f.queue.lastDepth(), (StreamQueueDepth{0, 32, 8, 0, 0, 32}));
}

TEST(BoundedStreamQueue, SameKeyCoalescesToTheNewest) {
    Fixture f;
    f.listen();
    for (int v = 0; v < 10; ++v) f.source.add({7, v});
    // Ten items with one key fill one place; nine were replaced, and the value 9 is left.
    EXPECT_EQ(f.depths.back(), (StreamQueueDepth{1, 32, 0, 9, 0, 1}));
    f.clock.flush();
    EXPECT_THAT(f.seen, ElementsAre("7:9"));
}

// The second item for key 1 takes over the first one's place instead of joining the end, so it
// still comes before key 2.
TEST(BoundedStreamQueue, NewerDataTakesTheOlderPlaceInOrder) {
    Fixture f;
    f.listen();
    f.source.add({1, 1});
    f.source.add({2, 1});
    f.source.add({1, 2});
    f.clock.flush();
    EXPECT_THAT(f.seen, ElementsAre("1:2", "2:1"));
}

// The error is not delivered at all, since newer data shows that the source has recovered; it is
// just counted.
TEST(BoundedStreamQueue, DataSupersedesAQueuedError) {
    Fixture f;
    f.listen();
    f.error("lost");
    f.source.add({1, 1});
    f.clock.flush();
    EXPECT_THAT(f.seen, ElementsAre("1:1"));
    EXPECT_EQ(f.queue.lastDepth().supersededErrors, 1);
}

TEST(BoundedStreamQueue, OnlyTheNewestErrorStays) {
    Fixture f;
    f.listen();
    f.error("first");
    f.error("second");
    // Two errors take one place, and the newer message replaces the older.
    EXPECT_EQ(f.depths.back().pending, 1);
    f.clock.flush();
    EXPECT_THAT(f.seen, ElementsAre("error:second"));
    EXPECT_EQ(f.queue.lastDepth().supersededErrors, 1);
}

// The error needs a place of its own, so key 0 is dropped for it: 31 items and one error make 32.
TEST(BoundedStreamQueue, ErrorWhileFullDropsTheOldestData) {
    Fixture f;
    f.listen();
    for (int k = 0; k < 32; ++k) f.source.add({k, 0});
    f.error("late");
    EXPECT_EQ(f.depths.back(), (StreamQueueDepth{32, 32, 1, 0, 0, 32}));
    f.clock.flush();
    ASSERT_EQ(f.seen.size(), 32u);
    EXPECT_EQ(f.seen.front(), "1:0");
    EXPECT_EQ(f.seen.back(), "error:late");
}

// The end waits behind the queued items, so closing the source loses nothing that was accepted.
TEST(BoundedStreamQueue, EndOfSourceClosesAfterTheQueueIsDelivered) {
    Fixture f;
    f.listen();
    f.source.add({1, 1});
    f.source.add({2, 1});
    f.source.close();
    EXPECT_TRUE(f.seen.empty());
    f.clock.flush();
    EXPECT_THAT(f.seen, ElementsAre("1:1", "2:1", "done"));
    EXPECT_FALSE(f.subscription.isActive());
}

// Flushing while paused delivers nothing, and new items go on pushing out old ones: 100 - 32 = 68
// dropped, which leaves keys 68 to 99 for the time after resume().
TEST(BoundedStreamQueue, PausedListenerGetsNothingAndTheQueueStaysBounded) {
    Fixture f;
    f.listen();
    f.subscription.pause();
    for (int k = 0; k < 100; ++k) f.source.add({k, 0});
    f.clock.flush();
    EXPECT_TRUE(f.seen.empty());
    for (const auto& d : f.depths) EXPECT_LE(d.pending, 32);
    EXPECT_EQ(f.depths.back(), (StreamQueueDepth{32, 32, 68, 0, 0, 32}));

    f.subscription.resume();
    f.clock.flush();
    ASSERT_EQ(f.seen.size(), 32u);
    EXPECT_EQ(f.seen.front(), "68:0");
    EXPECT_EQ(f.seen.back(), "99:0");
}

TEST(BoundedStreamQueue, ListenerPausingMidBurstStopsTheBurst) {
    Fixture f;
    f.subscription = f.queue.stream().listen([&](const Item& i) {
        f.seen.push_back(std::to_string(i.key));
        if (i.key == 1) f.subscription.pause();
    });
    for (int k = 0; k < 4; ++k) f.source.add({k, 0});
    f.clock.flush();
    EXPECT_THAT(f.seen, ElementsAre("0", "1"));
    EXPECT_EQ(f.queue.lastDepth().pending, 2);
    f.subscription.resume();
    f.clock.flush();
    EXPECT_THAT(f.seen, ElementsAre("0", "1", "2", "3"));
}

TEST(BoundedStreamQueue, SourceIsListenedToOnlyWithTheOutput) {
    Fixture f;
    f.source.add({1, 1});  // held by the source until someone listens
    EXPECT_FALSE(f.source.hasListener());
    EXPECT_TRUE(f.depths.empty());
    f.listen();
    EXPECT_TRUE(f.source.hasListener());
    // Two steps are needed: the pump moves the held item from the source into the queue, and the
    // flush moves it on to the listener.
    runPostedEvents();  // the source hands over what it held
    f.clock.flush();
    EXPECT_THAT(f.seen, ElementsAre("1:1"));
}

// The item already queued is discarded with the subscription, so the later flush has nothing to
// deliver.
TEST(BoundedStreamQueue, CancellingTheListenerCancelsTheSource) {
    Fixture f;
    f.listen();
    f.source.add({1, 1});
    f.subscription.cancel();
    EXPECT_FALSE(f.source.hasListener());
    f.clock.flush();
    EXPECT_TRUE(f.seen.empty());
}

TEST(BufferedStream, DeliversWhatCameBeforeTheListenerInOrderThenLiveEvents) {
    StreamController<int> source{StreamOptions{.broadcast = true, .sync = true}};
    BufferedStream<int> buffered(source.stream());
    // The buffer listens from construction on. A broadcast source does not keep events for later
    // listeners, so 1, the error and 2 would otherwise be lost.
    EXPECT_TRUE(source.hasListener());
    source.add(1);
    source.addError(std::runtime_error("bad"));
    source.add(2);

    std::vector<std::string> seen;
    Subscription sub = buffered.stream().listen([&](int v) { seen.push_back(std::to_string(v)); },
                                                [&](std::exception_ptr) { seen.push_back("error"); },
                                                [&] { seen.push_back("done"); });
    // The held events arrive with this pump, the error still in its place between the two values.
    runPostedEvents();
    EXPECT_THAT(seen, ElementsAre("1", "error", "2"));

    source.add(3);
    source.close();
    runPostedEvents();
    EXPECT_THAT(seen, ElementsAre("1", "error", "2", "3", "done"));
}

TEST(BufferedStream, CancellingTheListenerCancelsTheSource) {
    StreamController<int> source{StreamOptions{.broadcast = true, .sync = true}};
    BufferedStream<int> buffered(source.stream());
    Subscription sub = buffered.stream().listen([](int) {});
    EXPECT_TRUE(source.hasListener());
    sub.cancel();
    EXPECT_FALSE(source.hasListener());
}

// Here the buffer itself is cancelled, not the subscription: the listener is told of the end and
// the source is released.
TEST(BufferedStream, CancelEndsTheOutput) {
    StreamController<int> source{StreamOptions{.broadcast = true, .sync = true}};
    BufferedStream<int> buffered(source.stream());
    bool done = false;
    Subscription sub = buffered.stream().listen([](int) {}, {}, [&] { done = true; });
    buffered.cancel();
    runPostedEvents();
    EXPECT_TRUE(done);
    EXPECT_FALSE(source.hasListener());
}
