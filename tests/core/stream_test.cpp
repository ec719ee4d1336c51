/*
 * Pins down how a stream controller delivers values, errors and the end to its subscriptions.
 * Asynchronous controllers need runPostedEvents before a listener sees anything, while those made
 * with sync deliver during add. Handlers append to a local list, so each test compares the exact
 * order of delivery.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/stream.h"
#include "event_loop.h"

using namespace kestrix;
using ::testing::ElementsAre;

TEST(Stream, SingleListenerAsyncHoldsEventsUntilListenedAndDeliversLater) {
    StreamController<int> controller;
    // Both the value and the close come before any listener exists; they are kept and delivered in
    // order later.
    controller.add(1);
    controller.close();
    EXPECT_TRUE(controller.isPaused());

    std::vector<std::string> seen;
    Subscription sub = controller.stream().listen([&](int v) { seen.push_back(std::to_string(v)); }, {},
                                                  [&] { seen.push_back("done"); });
    EXPECT_TRUE(seen.empty());
    runPostedEvents();
    EXPECT_THAT(seen, ElementsAre("1", "done"));
    EXPECT_FALSE(sub.isActive());
    // A single-listener stream can be listened to once, even after the first subscription has
    // ended.
    EXPECT_THROW(controller.stream().listen([](int) {}), std::logic_error);
}

TEST(Stream, PauseHoldsEventsAndCallsTheHooks) {
    StreamController<int> controller{StreamOptions{.sync = true}};
    std::vector<std::string> hooks;
    controller.setOnListen([&] { hooks.push_back("listen"); });
    controller.setOnPause([&] { hooks.push_back("pause"); });
    controller.setOnResume([&] { hooks.push_back("resume"); });
    controller.setOnCancel([&] { hooks.push_back("cancel"); });

    std::vector<int> seen;
    Subscription sub = controller.stream().listen([&](int v) { seen.push_back(v); });
    controller.add(1);
    sub.pause();
    // Pauses are counted: two pauses need two resumes, yet the pause and resume hooks run once
    // each, on the first pause and the last resume.
    sub.pause();
    controller.add(2);
    sub.resume();
    EXPECT_TRUE(controller.isPaused());
    sub.resume();
    runPostedEvents();
    controller.add(3);
    sub = Subscription();  // dropping the subscription cancels it
    controller.add(4);
    EXPECT_THAT(seen, ElementsAre(1, 2, 3));
    EXPECT_THAT(hooks, ElementsAre("listen", "pause", "resume", "cancel"));
}

TEST(Stream, BroadcastReachesEveryListenerAndSurvivesCancelInsideAHandler) {
    StreamController<int> controller{StreamOptions{.broadcast = true, .sync = true}};
    std::vector<std::string> seen;
    // Declared before the listen call because the handler captures it by reference and cancels it
    // from inside its own delivery.
    Subscription a;
    a = controller.stream().listen([&](int v) {
        seen.push_back("a" + std::to_string(v));
        a.cancel();
    });
    Subscription b = controller.stream().listen([&](int v) { seen.push_back("b" + std::to_string(v)); });
    controller.add(1);
    // Only b is left to receive 2, as a cancelled itself while handling 1.
    controller.add(2);
    EXPECT_THAT(seen, ElementsAre("a1", "b1", "b2"));
    EXPECT_TRUE(controller.hasListener());
    b.cancel();
    EXPECT_FALSE(controller.hasListener());
}

TEST(Stream, EventsAddedByAHandlerFollowTheCurrentOne) {
    StreamController<int> controller{StreamOptions{.broadcast = true, .sync = true}};
    std::vector<int> seen;
    Subscription sub = controller.stream().listen([&](int v) {
        // The nested add is queued until this handler returns; delivered at once, it would give 2,
        // 1 instead of 1, 2.
        if (v == 1) controller.add(2);
        seen.push_back(v);
    });
    controller.add(1);
    EXPECT_THAT(seen, ElementsAre(1, 2));
}

TEST(Stream, MapAndWhereCarryErrorsAndTheEnd) {
    StreamController<int> controller{StreamOptions{.broadcast = true, .sync = true}};
    std::vector<std::string> seen;
    Subscription sub =
        controller.stream()
            .where([](int v) { return v % 2 == 0; })
            .map([](int v) {
                // An exception in map reaches the listener as an error and does not end the
                // stream: 4 becomes an error and 6 still arrives as n6. Odd values never get this
                // far.
                if (v == 4) throw std::invalid_argument("four");
                return "n" + std::to_string(v);
            })
            .listen([&](const std::string& s) { seen.push_back(s); },
                    [&](std::exception_ptr) { seen.push_back("error"); }, [&] { seen.push_back("done"); });
    for (int v = 1; v <= 6; ++v) controller.add(v);
    controller.addError(std::runtime_error("x"));
    controller.close();
    EXPECT_THAT(seen, ElementsAre("n2", "error", "n6", "error", "done"));
}
