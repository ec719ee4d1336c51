/*
 * Checks how event handlers of a Bloc overlap, emit and end, and how a Cubit emits without events.
 * The tests share a rhythm: add() queues an event, runPostedEvents() lets its handler start, and
 * clock.advance() carries it past its wait, so no real time passes. LogBloc writes each step into
 * its state, which makes the order of runs readable from the final log. SumBloc does the same for
 * handlers that follow a stream, with a sum, an error count and an end mark.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "core/bloc.h"
#include "core/fake_clock.h"
#include "event_loop.h"

using namespace kestrix;
using namespace std::chrono_literals;
using ::testing::ElementsAre;

namespace {

// The log of what the handlers did, as the state.
struct LogState {
    std::vector<std::string> log;
    // The bloc skips a state equal to the current one, so equality decides what listeners see.
    bool operator==(const LogState&) const = default;
    // Works on a copy, leaving the current state as it was; the longer log then compares unequal
    // and is emitted.
    LogState with(std::string entry) const {
        LogState next = *this;
        next.log.push_back(std::move(entry));
        return next;
    }
};

struct Restart {
    int n;
};
struct Drop {
    int n;
};
struct Queue {
    int n;
};
struct Together {
    int n;
};
struct Same {};
using LogEvent = std::variant<Restart, Drop, Queue, Together, Same>;

// Each event type is registered with its own concurrency mode, while three of them share the same
// run(). Differences between their logs therefore come from the mode alone.
class LogBloc : public Bloc<LogState, LogEvent> {
  public:
    explicit LogBloc(Clock& clock) : Bloc(LogState{}), _clock(clock) {
        on<Restart>(&LogBloc::onRestart, EventConcurrency::restartable);
        on<Drop>(&LogBloc::onDrop, EventConcurrency::droppable);
        on<Queue>(&LogBloc::onQueue, EventConcurrency::sequential);
        // No mode is given here; the default lets runs overlap.
        on<Together>(&LogBloc::onTogether);
        // Emits the current state again, to show that an equal state goes unnoticed.
        on<Same>([](const Same&, Emitter<LogState> emitter) { emitter(emitter.state()); });
    }

  private:
    // Each run logs its start, waits 100 ms and logs its end.
    QCoro::Task<void> run(std::string name, int n, Emitter<LogState> emitter) {
        emitter(emitter.state().with("start " + name + std::to_string(n)));
        co_await _clock.sleep(100ms);
        // The run may have been superseded, or the bloc closed or destroyed, during the wait.
        // After the wait the coroutine uses just its own copies of name, n and emitter and no
        // member of the bloc, which is what lets it resume after destruction.
        if (emitter.isDone()) co_return;
        emitter(emitter.state().with("end " + name + std::to_string(n)));
    }
    QCoro::Task<void> onRestart(Restart e, Emitter<LogState> emitter) { return run("r", e.n, emitter); }
    QCoro::Task<void> onDrop(Drop e, Emitter<LogState> emitter) { return run("d", e.n, emitter); }
    QCoro::Task<void> onQueue(Queue e, Emitter<LogState> emitter) { return run("q", e.n, emitter); }
    // Emits after the wait without asking whether it may: the emitter decides.
    QCoro::Task<void> onTogether(Together e, Emitter<LogState> emitter) {
        co_await _clock.sleep(100ms);
        // The state is read after the wait, so an entry added meanwhile by another run is kept.
        emitter(emitter.state().with("together " + std::to_string(e.n)));
    }

    // Held by reference, so the clock must outlive the bloc.
    Clock& _clock;
};

}  // namespace

// r1 would end at 100 ms but is replaced at 50 ms; r2 ends at 150 ms. The clock runs on to 250 ms,
// past both, so the missing "end r1" is due to the replacement and not to a wait still open.
TEST(Bloc, RestartableHandlerDropsTheEmitsOfTheSupersededRun) {
    FakeClock clock;
    LogBloc bloc(clock);
    bloc.add(Restart{1});
    runPostedEvents();
    clock.advance(50ms);
    bloc.add(Restart{2});
    runPostedEvents();
    clock.advance(200ms);
    EXPECT_THAT(bloc.state().log, ElementsAre("start r1", "start r2", "end r2"));
}

// d2 and d3 arrive while d1 is running and are lost, not queued. At 150 ms d1 has ended, so d4 is
// accepted and ends at 250 ms.
TEST(Bloc, DroppableHandlerIgnoresEventsWhileBusy) {
    FakeClock clock;
    LogBloc bloc(clock);
    bloc.add(Drop{1});
    bloc.add(Drop{2});
    runPostedEvents();
    clock.advance(50ms);
    bloc.add(Drop{3});
    runPostedEvents();
    clock.advance(100ms);
    bloc.add(Drop{4});
    runPostedEvents();
    clock.advance(100ms);
    EXPECT_THAT(bloc.state().log, ElementsAre("start d1", "end d1", "start d4", "end d4"));
}

// q2 begins its wait when q1 ends, at 100 ms, so a second step is needed to bring it to its end at
// 200 ms.
TEST(Bloc, SequentialHandlerRunsOneAfterAnother) {
    FakeClock clock;
    LogBloc bloc(clock);
    bloc.add(Queue{1});
    bloc.add(Queue{2});
    runPostedEvents();
    clock.advance(100ms);
    clock.advance(100ms);
    EXPECT_THAT(bloc.state().log, ElementsAre("start q1", "end q1", "start q2", "end q2"));
}

// A single 100 ms step ends both runs, so their waits began together.
TEST(Bloc, ConcurrentHandlersRunTogether) {
    FakeClock clock;
    LogBloc bloc(clock);
    bloc.add(Together{1});
    bloc.add(Together{2});
    runPostedEvents();
    clock.advance(100ms);
    EXPECT_THAT(bloc.state().log, ElementsAre("together 1", "together 2"));
}

TEST(Bloc, StreamCarriesNewStatesOnlyAndEndsOnClose) {
    FakeClock clock;
    LogBloc bloc(clock);
    std::vector<LogState> states;
    bool done = false;
    // Listening does not replay the current state, as the empty list below confirms.
    Subscription sub =
        bloc.stream().listen([&](const LogState& s) { states.push_back(s); }, {}, [&] { done = true; });
    bloc.add(Same{});
    bloc.add(Together{1});
    runPostedEvents();
    EXPECT_TRUE(states.empty());  // an equal state is not emitted
    clock.advance(100ms);
    ASSERT_EQ(states.size(), 1u);

    bloc.add(Together{2});
    runPostedEvents();
    // Together{2} is still in its wait here. The stream ends within close(), so done is checked
    // without another pump.
    bloc.close();
    EXPECT_TRUE(done);
    clock.advance(100ms);  // the running handler's late emit is ignored
    EXPECT_EQ(bloc.state().log.size(), 1u);
    bloc.add(Together{3});  // ignored after close
    runPostedEvents();
    // No timer is left, so the event added after closing never reached its sleep.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

// The test passes if resuming the orphaned handler does not crash; there is no state left to
// compare.
TEST(Bloc, DestroyedWhileAHandlerWaits) {
    FakeClock clock;
    auto bloc = std::make_unique<LogBloc>(clock);
    bloc->add(Restart{1});
    runPostedEvents();
    bloc.reset();
    clock.advance(100ms);  // the handler resumes, sees its emitter done and ends
    SUCCEED();
}

namespace {

struct Watch {};
struct WatchStrict {};
using WatchEvent = std::variant<Watch, WatchStrict>;
struct SumState {
    int sum = 0;
    int errors = 0;
    bool ended = false;
    bool operator==(const SumState&) const = default;
};

// A holder that follows a stream; a repeated request replaces the subscription.
class SumBloc : public Bloc<SumState, WatchEvent> {
  public:
    explicit SumBloc(Stream<int> values) : Bloc(SumState{}), _values(std::move(values)) {
        on<Watch>(&SumBloc::onWatch, EventConcurrency::restartable);
        on<WatchStrict>(&SumBloc::onWatchStrict, EventConcurrency::restartable);
    }

  private:
    // Static, so the callbacks capture the emitter alone and not the bloc. Reading the state anew
    // for each value lets the sums build up.
    static void addValue(const Emitter<SumState>& emitter, int v) {
        SumState next = emitter.state();
        next.sum += v;
        emitter(next);
    }
    QCoro::Task<void> onWatch(Watch, Emitter<SumState> emitter) {
        auto onData = [emitter](int v) { addValue(emitter, v); };
        auto onError = [emitter](std::exception_ptr) {
            SumState next = emitter.state();
            ++next.errors;
            emitter(next);
        };
        // The handler stays suspended here while it follows the stream. It therefore still counts
        // as running when a second Watch arrives, and that is what makes restartable replace it.
        co_await emitter.onEach<int>(_values, onData, onError);
    }
    // Without an error handler the first error ends the wait by throwing.
    QCoro::Task<void> onWatchStrict(WatchStrict, Emitter<SumState> emitter) {
        auto onData = [emitter](int v) { addValue(emitter, v); };
        co_await emitter.onEach<int>(_values, onData);
        // Reached when the stream ends normally; an error throws past these lines and leaves ended
        // false.
        SumState next = emitter.state();
        next.ended = true;
        emitter(next);
    }
    Stream<int> _values;
};

}  // namespace

TEST(Bloc, OnEachFollowsAStreamUntilSuperseded) {
    // Broadcast, because the second Watch listens to the same stream again. Sync, so a value is
    // delivered inside add() and can be checked without a pump.
    StreamController<int> values{StreamOptions{.broadcast = true, .sync = true}};
    SumBloc bloc(values.stream());
    bloc.add(Watch{});
    runPostedEvents();
    values.add(2);
    values.addError(std::runtime_error("glitch"));
    EXPECT_EQ(bloc.state(), (SumState{2, 1, false}));

    bloc.add(Watch{});
    runPostedEvents();
    values.add(3);  // counted once: the first subscription is gone
    // 2 + 3 = 5; with the first subscription still alive the 3 would count twice and give 8.
    EXPECT_EQ(bloc.state().sum, 5);

    bloc.close();
    runPostedEvents();
    // Closing the bloc also releases the stream it was following.
    EXPECT_FALSE(values.hasListener());
}

// The 1 is counted, the error ends the handler, and the 10 finds no listener; otherwise the sum
// would be 11. The error count stays 0 because this handler has no code that raises it.
TEST(Bloc, OnEachWithoutErrorHandlerEndsAtTheFirstError) {
    StreamController<int> values{StreamOptions{.broadcast = true, .sync = true}};
    SumBloc bloc(values.stream());
    bloc.add(WatchStrict{});
    runPostedEvents();
    values.add(1);
    values.addError(std::runtime_error("glitch"));
    runPostedEvents();
    values.add(10);
    EXPECT_EQ(bloc.state(), (SumState{1, 0, false}));
    EXPECT_FALSE(values.hasListener());
}

// Closing the source lets the wait return normally, so the line after it runs and sets ended.
TEST(Bloc, OnEachEndsWithItsStream) {
    StreamController<int> values{StreamOptions{.broadcast = true, .sync = true}};
    SumBloc bloc(values.stream());
    bloc.add(WatchStrict{});
    runPostedEvents();
    values.add(4);
    values.close();
    runPostedEvents();
    EXPECT_EQ(bloc.state(), (SumState{4, 0, true}));
}

namespace {

struct CounterState {
    int count = 0;
    bool operator==(const CounterState&) const = default;
};

class CounterCubit : public Cubit<CounterState> {
  public:
    CounterCubit() : Cubit(CounterState{}) {}
    void increment() { emitState({state().count + 1}); }
    void reset() { emitState({}); }
};

}  // namespace

// Nothing is pumped here, so each value must arrive during the call itself. The second reset()
// equals the current state and adds no entry, and the increment after close() leaves the count at
// 0.
TEST(Cubit, EmitsChangedStatesSynchronously) {
    CounterCubit cubit;
    std::vector<int> seen;
    Subscription sub = cubit.stream().listen([&](const CounterState& s) { seen.push_back(s.count); });
    cubit.increment();
    cubit.increment();
    cubit.reset();
    cubit.reset();
    EXPECT_THAT(seen, ElementsAre(1, 2, 0));
    cubit.close();
    cubit.increment();
    EXPECT_EQ(cubit.state().count, 0);
}
