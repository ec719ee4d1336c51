/*
 * Checks a hand-driven clock and the system clock through the timer handles they return. With
 * FakeClock nothing fires until advance or flush is called, so callbacks append to a vector or
 * bump a counter and the expectations follow a known amount of elapsed time. The last test pumps
 * the Qt event loop instead, because that clock's timers are delivered from there. A timer lives
 * no longer than its handle: cancelling or dropping the handle before the timer is due keeps the
 * callback from running.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include "core/fake_clock.h"

using namespace kestrix;
using namespace std::chrono_literals;
using ::testing::ElementsAre;

namespace {

QCoro::Task<void> sleeper(Clock& clock, std::vector<int>& log) {
    log.push_back(1);
    co_await clock.sleep(30ms);
    log.push_back(2);
}

}  // namespace

TEST(FakeClock, FiresTimersInDueOrderAtTheirOwnTime) {
    FakeClock clock;
    const auto start = clock.now();
    std::vector<std::string> fired;
    TimerHandle late = clock.singleShot(
        20ms, [&] { fired.push_back("late@" + std::to_string((clock.now() - start) / 1ms)); });
    TimerHandle early = clock.singleShot(10ms, [&] { fired.push_back("early"); });
    TimerHandle tick = clock.periodic(8ms, [&] { fired.push_back("tick"); });
    // Due times inside the 20 ms step are 8, 10, 16 and 20, which gives tick, early, tick, late.
    // The next tick at 24 lies beyond it, and the cancelled timer at 5 leaves no entry.
    TimerHandle cancelled = clock.singleShot(5ms, [&] { fired.push_back("cancelled"); });
    cancelled.cancel();

    clock.advance(20ms);
    EXPECT_THAT(fired, ElementsAre("tick", "early", "tick", "late@20"));
    EXPECT_FALSE(late.isActive());
    EXPECT_TRUE(tick.isActive());
    EXPECT_EQ(clock.now() - start, 20ms);
    EXPECT_EQ(clock.wallNow() - FakeClock().wallNow(), 20ms);
}

TEST(FakeClock, ZeroDelayFiresOnFlushAndDroppedHandlesCancel) {
    FakeClock clock;
    int fired = 0;
    {
        TimerHandle dropped = clock.singleShot(0ms, [&] { ++fired; });
    }
    TimerHandle kept = clock.singleShot(0ms, [&] { ++fired; });
    EXPECT_EQ(fired, 0);
    clock.flush();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(FakeClock, SleepResumesTheCoroutineWhenTimeComes) {
    FakeClock clock;
    std::vector<int> log;
    auto task = sleeper(clock, log);
    EXPECT_THAT(log, ElementsAre(1));
    // 29 ms is one short of the 30 ms sleep, so the coroutine must still be suspended; the next
    // millisecond resumes it inside advance, with no event loop running.
    clock.advance(29ms);
    EXPECT_THAT(log, ElementsAre(1));
    clock.advance(1ms);
    EXPECT_THAT(log, ElementsAre(1, 2));
    EXPECT_TRUE(task.isReady());
}

TEST(SystemClock, ZeroDelayTimerFiresOnTheEventLoopAndCancelledOnesDoNot) {
    Clock& clock = systemClock();
    int fired = 0;
    TimerHandle cancelled = clock.singleShot(0ms, [&] { ++fired; });
    // Declared before it is assigned so that the lambda can capture it and clear the handle of the
    // very timer that is running.
    TimerHandle self;
    self = clock.singleShot(0ms, [&] {
        fired += 10;
        self = TimerHandle();  // dropping its own handle from inside is allowed
    });
    cancelled.cancel();
    EXPECT_TRUE(self.isActive());
    QElapsedTimer waited;
    waited.start();
    while (fired == 0 && waited.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(fired, 10);
    EXPECT_FALSE(self.isActive());
}
