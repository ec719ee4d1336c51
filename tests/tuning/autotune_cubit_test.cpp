/*
 * Runs the autotune cubit against a hand-driven repository and a fake clock, so seconds of polling
 * pass instantly. start() subscribes to replies, sends a request and repeats it once a second; a
 * reply resets the count of unanswered requests and may move the phase. The tune ends on success,
 * on a failure reply, on a request that cannot be sent, or after five requests in a row without an
 * answer. Time moves by clock.advance() and replies arrive inside reply(), so state can be checked
 * on the next line.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include "core/fake_clock.h"
#include "tuning/autotune/autotune_cubit.h"

namespace kestrix {
namespace {

using namespace std::chrono_literals;

// A repository whose requests and replies the test controls.
class FakeTuningRepository final : public TuningTelemetryRepository {
  public:
    Result<Stream<ControllerState>> watch(const VehicleTarget&) override {
        return fail(Failure::unsupported(QStringLiteral("unused")));
    }
    Result<void> selectStream(const VehicleTarget&, ControllerStream) override { return {}; }
    Result<void> requestAutotune(const VehicleTarget& target) override {
        // A failing request returns before it is counted, so requests holds the ones that went
        // out. watchAutotune differs: it counts the attempt first.
        if (requestFailure) return fail(*requestFailure);
        lastTarget = target;
        ++requests;
        return {};
    }
    Result<Stream<AutotuneReply>> watchAutotune(const VehicleTarget&) override {
        ++watches;
        if (watchFailure) return fail(*watchFailure);
        return replies.stream();
    }

    void reply(AutotuneOutcome outcome, std::optional<int> progress) { replies.add({outcome, progress}); }

    int requests = 0;
    int watches = 0;
    VehicleTarget lastTarget;
    std::optional<Failure> requestFailure;
    std::optional<Failure> watchFailure;
    // Synchronous delivery runs the cubit's handler within add(). Broadcast lets a reply be added
    // when nobody listens, as the test for close() does.
    StreamController<AutotuneReply> replies{StreamOptions{.broadcast = true, .sync = true}};
};

VehicleTarget vehicle() {
    VehicleTarget target;
    // Link and system ids differ, so passing one for the other would show in the check on
    // lastTarget.
    target.linkId = 2;
    target.systemId = 5;
    return target;
}

class AutotuneCubitTest : public ::testing::Test {
  protected:
    FakeClock clock;
    std::shared_ptr<FakeTuningRepository> repository = std::make_shared<FakeTuningRepository>();
    // Declared after the clock and the repository because it is built from both, and so that it is
    // destroyed before them.
    AutotuneCubit cubit{repository, vehicle(), clock};
};

TEST_F(AutotuneCubitTest, SilentVehicleGetsRequestsAtZeroToFourSecondsAndFailsAtFive) {
    cubit.start();
    EXPECT_EQ(cubit.state(), AutotuneState::running());
    EXPECT_EQ(repository->requests, 1);
    EXPECT_EQ(repository->lastTarget.systemId, 5);
    // The request at second 0 came from start(), so after tick n there are n + 1: five by second
    // 4.
    for (int second = 1; second <= 4; ++second) {
        clock.advance(1s);
        EXPECT_EQ(repository->requests, second + 1) << second;
        EXPECT_EQ(cubit.state().status, AutotuneStatus::running);
    }
    // The fifth tick finds five unanswered requests and fails the tune instead of sending a sixth.
    // Polling has then stopped, which the further ten seconds confirm.
    clock.advance(1s);
    EXPECT_EQ(repository->requests, 5);
    EXPECT_EQ(cubit.state().status, AutotuneStatus::failed);
    EXPECT_EQ(cubit.state().reason, AutotuneFailureReason::noReply);
    clock.advance(10s);
    EXPECT_EQ(repository->requests, 5);
}

TEST_F(AutotuneCubitTest, RepliesKeepTheTuneAliveAndMapProgressToPhases) {
    cubit.start();
    struct Case {
        int progress;
        AutotunePhase phase;
    };
    // The cases sit on the edges of the bands: below 20 initializing, then roll from 20, pitch
    // from 40, yaw from 60 and inProgress from 80. 95 is an exception inside the last band, and 96
    // returns to inProgress.
    const Case cases[] = {{0, AutotunePhase::initializing}, {19, AutotunePhase::initializing},
                          {20, AutotunePhase::roll},        {39, AutotunePhase::roll},
                          {40, AutotunePhase::pitch},       {60, AutotunePhase::yaw},
                          {79, AutotunePhase::yaw},         {80, AutotunePhase::inProgress},
                          {94, AutotunePhase::inProgress},  {95, AutotunePhase::waitForDisarm},
                          {96, AutotunePhase::inProgress},  {99, AutotunePhase::inProgress}};
    for (const Case& c : cases) {
        // Four silent seconds between replies never end the tune.
        clock.advance(4s);
        repository->reply(AutotuneOutcome::running, c.progress);
        EXPECT_EQ(cubit.state(), AutotuneState::running(c.phase, c.progress))
            << c.progress;
    }
    // A reply without progress only resets the count.
    repository->reply(AutotuneOutcome::running, std::nullopt);
    EXPECT_EQ(cubit.state().progress, 99);
    const int before = repository->requests;
    // Five seconds are survived here, unlike after start(), because the count begins at zero with
    // no request yet sent. Ticks 1 to 5 send five requests, and the sixth gives up.
    clock.advance(5s);
    EXPECT_EQ(repository->requests, before + 5);
    EXPECT_EQ(cubit.state().status, AutotuneStatus::running);
    clock.advance(1s);
    EXPECT_EQ(cubit.state().reason, AutotuneFailureReason::noReply);
    // A timeout keeps the phase that was reached, so the user can see where the tune stopped.
    EXPECT_EQ(cubit.state().phase, AutotunePhase::inProgress);
}

TEST_F(AutotuneCubitTest, HundredSucceedsAndStopsPolling) {
    cubit.start();
    repository->reply(AutotuneOutcome::running, 100);
    EXPECT_EQ(cubit.state(), AutotuneState::succeeded());
    clock.advance(10s);
    EXPECT_EQ(repository->requests, 1);
    // A reply that comes after the end must not turn success into failure.
    repository->reply(AutotuneOutcome::failed, std::nullopt);
    EXPECT_EQ(cubit.state().status, AutotuneStatus::succeeded);
}

TEST_F(AutotuneCubitTest, FailuresKeepThePhaseReached) {
    struct Case {
        AutotuneOutcome outcome;
        std::optional<int> progress;
        AutotuneFailureReason reason;
    };
    const Case cases[] = {{AutotuneOutcome::refused, std::nullopt, AutotuneFailureReason::refused},
                          {AutotuneOutcome::failed, std::nullopt, AutotuneFailureReason::vehicleFailed},
                          {AutotuneOutcome::running, 101, AutotuneFailureReason::unknownProgress},
                          {AutotuneOutcome::running, -1, AutotuneFailureReason::unknownProgress}};
    for (const Case& c : cases) {
        // The same cubit is restarted from the failed state in each round, which also shows that
        // an earlier failure leaves nothing behind.
        cubit.start();
        repository->reply(AutotuneOutcome::running, 45);
        repository->reply(c.outcome, c.progress);
        EXPECT_EQ(cubit.state(), AutotuneState::failed(AutotunePhase::pitch, 45, c.reason));
        // Later replies change nothing; the tick is gone.
        const int requests = repository->requests;
        repository->reply(AutotuneOutcome::running, 50);
        clock.advance(3s);
        EXPECT_EQ(cubit.state().reason, c.reason);
        EXPECT_EQ(repository->requests, requests);
    }
    // One reply subscription serves every start.
    EXPECT_EQ(repository->watches, 1);
}

TEST_F(AutotuneCubitTest, StartWhileRunningDoesNothingAndRestartAfterFailureClearsTheOldState) {
    cubit.start();
    repository->reply(AutotuneOutcome::running, 30);
    // A second start() while running sends no extra request and keeps the roll phase reached at
    // 30.
    cubit.start();
    EXPECT_EQ(repository->requests, 1);
    EXPECT_EQ(cubit.state().phase, AutotunePhase::roll);
    repository->reply(AutotuneOutcome::refused, std::nullopt);
    cubit.start();
    EXPECT_EQ(repository->requests, 2);
    // Equality with a bare running() proves that phase, progress and reason from the failed run
    // are gone.
    EXPECT_EQ(cubit.state(), AutotuneState::running());
}

TEST_F(AutotuneCubitTest, UnsendableRequestFailsWithNotSentAndItsFailure) {
    const Failure linkDown = Failure::link(QStringLiteral("link down"));
    repository->requestFailure = linkDown;
    cubit.start();
    EXPECT_EQ(cubit.state(), AutotuneState::failed(std::nullopt, std::nullopt, AutotuneFailureReason::notSent, linkDown));
    // The reason stays notSent as time passes: polling never began, so the no-reply timeout cannot
    // replace it.
    clock.advance(2s);
    EXPECT_EQ(cubit.state().reason, AutotuneFailureReason::notSent);

    // A request failing mid-tune ends the tune the same way.
    repository->requestFailure.reset();
    cubit.start();
    repository->reply(AutotuneOutcome::running, 10);
    repository->requestFailure = linkDown;
    // The next tick tries to send, fails and ends the tune at once, keeping phase and progress. It
    // does not wait for five failures.
    clock.advance(1s);
    EXPECT_EQ(cubit.state(), AutotuneState::failed(AutotunePhase::initializing, 10, AutotuneFailureReason::notSent, linkDown));
}

TEST_F(AutotuneCubitTest, NoReplyStreamFailsWithNotSent) {
    repository->watchFailure = Failure::unsupported(QStringLiteral("no autotune"));
    cubit.start();
    EXPECT_EQ(cubit.state().reason, AutotuneFailureReason::notSent);
    EXPECT_EQ(cubit.state().failure, repository->watchFailure);
    // Replies are subscribed to before the first request, so without a reply stream the vehicle is
    // not asked to start a tune nobody could follow.
    EXPECT_EQ(repository->requests, 0);
}

TEST_F(AutotuneCubitTest, CloseEndsPollingAndReplies) {
    cubit.start();
    cubit.close();
    clock.advance(5s);
    repository->reply(AutotuneOutcome::running, 50);
    EXPECT_EQ(repository->requests, 1);
    // close() freezes the last state instead of reporting a failure, and it drops the reply
    // subscription along with the tick.
    EXPECT_EQ(cubit.state().status, AutotuneStatus::running);
    EXPECT_FALSE(repository->replies.hasListener());
}

}  // namespace
}  // namespace kestrix
