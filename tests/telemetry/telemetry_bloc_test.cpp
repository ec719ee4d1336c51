/*
 * Drives a TelemetryBloc through its events and a fake repository and checks the states that come
 * out. The fixture puts in an event, a record or an answer, runs the posted events, and the test
 * then reads the current state or the list of states gathered by a listener. Each test subscribes
 * first, after scripting any failure that a stream look-up should meet. Time moves only when a
 * test moves the clock, so ages and time-outs can be checked exactly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "../core/event_loop.h"
#include "core/fake_clock.h"
#include "fake_telemetry_repository.h"
#include "printers.h"
#include "telemetry/telemetry_bloc.h"

using namespace kestrix;
using namespace std::chrono_literals;
using kestrix::test::FakeTelemetryRepository;

namespace {

// A fake clock whose reading can also be pushed on by microseconds.
class MicroClock final : public Clock {
  public:
    // Only the reading includes the extra time. Timers run on the inner clock, so raising it ages
    // the vehicles without making a tick due.
    TimePoint now() const override { return fake.now() + extra; }
    WallTime wallNow() const override { return fake.wallNow(); }
    TimerHandle singleShot(Duration delay, std::function<void()> callback) override {
        return fake.singleShot(delay, std::move(callback));
    }
    TimerHandle periodic(Duration interval, std::function<void()> callback) override {
        return fake.periodic(interval, std::move(callback));
    }

    FakeClock fake;
    std::chrono::microseconds extra{0};
};

// Mode, autopilot and mode list are left at their defaults, so whatever a test later finds there
// came from a flight-mode report and not from telemetry.
DroneStatus statusOf(int systemId, std::int64_t timestamp, int linkId = 1) {
    DroneStatus s;
    s.systemId = systemId;
    s.linkId = linkId;
    s.timestamp = timestamp;
    s.position = GeoPosition{24.0, 120.0, 5.0};
    return s;
}

const FlightModeChoice kLoiter{QStringLiteral("LOITER"), 5};
const FlightModeChoice kAuto{QStringLiteral("AUTO"), 3};

// The wording matters. Another Failure::link with a different text is handled as a plain send
// failure in OtherSendFailuresFreeTheVehicle, while this one marks the vehicle as busy.
Failure stillWaiting() {
    return Failure::link(
        QStringLiteral("vehicle 1/1 is still waiting for COMMAND_ACK of an earlier command"));
}

class TelemetryBlocTest : public ::testing::Test {
  protected:
    TelemetryBlocTest() {
        // Gathers what is emitted from here on. Tests compare the length of this list to prove
        // that an event made no new state, which the current state alone could not show.
        subscription = bloc->stream().listen([this](const TelemetryState& s) { states.push_back(s); });
    }

    void add(TelemetryEvent event) {
        // Adding only hands the event over; running the posted events lets its handler work. When
        // the repository has a latency, the handler is still waiting for the send when this method
        // returns.
        bloc->add(std::move(event));
        runPostedEvents();
    }
    void subscribe() { add(TelemetrySubscriptionRequested{}); }
    void hear(int systemId, std::int64_t timestamp, int linkId = 1) {
        repository->telemetry.add(statusOf(systemId, timestamp, linkId));
        runPostedEvents();
    }
    void ack(int systemId, MissionRunCommand command, MissionRunAckResult result, int linkId = 1) {
        repository->acks.add(MissionRunAck{linkId, systemId, command, result});
        runPostedEvents();
    }
    // The target must match the selected vehicle unless the command is deferred, so the defaults
    // suit a test whose first vehicle is system 1 on link 1. Fields not named below keep the
    // defaults of the event.
    void request(MissionRunCommand command, int systemId = 1, int linkId = 1, bool deferred = false) {
        add(TelemetryMissionRunRequested{.command = command,
                                         .linkId = linkId,
                                         .systemId = systemId,
                                         .altitude = 30.0,
                                         .deferred = deferred});
    }
    // Second by second, so every tick is handled at its own time.
    void advanceSeconds(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            // A single advance of several seconds would queue the ticks and have them all handled
            // at the final time, as SeveralTimeOutsInOneTickEachMakeAState does on purpose.
            clock.fake.advance(1000ms);
            runPostedEvents();
        }
    }
    const TelemetryState& state() const { return bloc->state(); }

    // The order of these members matters. The repository keeps a reference to the clock, so the
    // clock comes first; the subscription comes last, so it is destroyed before the list its
    // callback writes to.
    MicroClock clock;
    std::shared_ptr<FakeTelemetryRepository> repository = std::make_shared<FakeTelemetryRepository>(clock);
    std::unique_ptr<TelemetryBloc> bloc = std::make_unique<TelemetryBloc>(
        std::make_shared<GetTelemetryStream>(repository), std::make_shared<GetFlightModeStream>(repository),
        std::make_shared<SetFlightMode>(repository), std::make_shared<SendMissionRun>(repository),
        std::make_shared<GetMissionRunAckStream>(repository), clock);
    std::vector<TelemetryState> states;
    Subscription subscription;
};

}  // namespace

TEST_F(TelemetryBlocTest, SubscribingWaitsAndAFailedTelemetryStreamFailsForGood) {
    subscribe();
    EXPECT_EQ(state().status, TelemetryStatus::waiting);
    hear(1, 100);
    EXPECT_EQ(state().status, TelemetryStatus::streaming);

    TelemetryBloc failing(
        std::make_shared<GetTelemetryStream>(repository), std::make_shared<GetFlightModeStream>(repository),
        std::make_shared<SetFlightMode>(repository), std::make_shared<SendMissionRun>(repository),
        std::make_shared<GetMissionRunAckStream>(repository), clock);
    // Set after the first bloc has its stream, so only the look-up of the second one fails,
    // although both share the repository.
    repository->telemetryFailure = Failure::nativeUnavailable(QStringLiteral("core closed"));
    failing.add(TelemetrySubscriptionRequested{});
    runPostedEvents();
    EXPECT_EQ(failing.state().status, TelemetryStatus::failed);
    EXPECT_EQ(failing.state().failure, Failure::nativeUnavailable(QStringLiteral("core closed")));
    EXPECT_EQ(clock.fake.pendingTimers(), 1);  // only the first holder ticks
}

TEST_F(TelemetryBlocTest, AFlightModeStreamFailureIsReportedAndTelemetryStillFlows) {
    // The failure is read when the bloc asks for the stream, so it has to be in place before
    // subscribing.
    repository->flightModeFailure = Failure::unsupported(QStringLiteral("no flight-mode events"));
    subscribe();
    EXPECT_EQ(state().status, TelemetryStatus::failed);
    EXPECT_EQ(state().failure, Failure::unsupported(QStringLiteral("no flight-mode events")));
    hear(1, 100);
    // The telemetry subscription was made in spite of the failure; the first record proves it by
    // replacing the failed status and clearing the failure.
    EXPECT_EQ(state().status, TelemetryStatus::streaming);
    EXPECT_FALSE(state().failure);
}

TEST_F(TelemetryBlocTest, AStreamErrorFailsButKeepsTheTableUntilTheNextRecord) {
    subscribe();
    hear(1, 100);
    // A Failure travelling as an exception comes out unchanged. The vehicle table and the
    // selection stay, so the last known data remains available while the status is failed.
    repository->telemetry.addError(std::make_exception_ptr(Failure::link(QStringLiteral("link lost"))));
    runPostedEvents();
    EXPECT_EQ(state().status, TelemetryStatus::failed);
    EXPECT_EQ(state().failure, Failure::link(QStringLiteral("link lost")));
    EXPECT_EQ(state().vehicles.size(), 1u);
    EXPECT_EQ(state().selectedSystemId, 1);

    // An exception of another type is turned into an unknownNative failure made from its what()
    // text. It also replaces the earlier failure, as the state holds one at a time.
    repository->telemetry.addError(std::make_exception_ptr(std::runtime_error("boom")));
    runPostedEvents();
    EXPECT_EQ(state().failure, Failure::unknownNative(QStringLiteral("boom")));

    hear(1, 200);
    EXPECT_EQ(state().status, TelemetryStatus::streaming);
    EXPECT_FALSE(state().failure);
}

TEST_F(TelemetryBlocTest, TheFirstVehicleHeardIsSelectedAndOnlyKnownVehiclesCanBeSelected) {
    subscribe();
    hear(3, 100);
    hear(1, 100);
    // The first one heard wins, not the lowest id: system 3 stays selected when system 1 appears.
    EXPECT_EQ(state().selectedSystemId, 3);
    EXPECT_EQ(state().selected()->systemId, 3);
    EXPECT_EQ(state().vehicles.size(), 2u);

    const size_t before = states.size();
    add(TelemetryVehicleSelected{9});
    // An unknown id is dropped without emitting anything, so the selection cannot point at a
    // vehicle missing from the table.
    EXPECT_EQ(states.size(), before);
    EXPECT_EQ(state().selectedSystemId, 3);

    add(TelemetryVehicleSelected{1});
    EXPECT_EQ(state().selectedSystemId, 1);
}

TEST_F(TelemetryBlocTest, FlightModeReportsStayInForceOverTelemetry) {
    subscribe();
    // A report for a vehicle never heard creates it and selects it.
    add(TelemetryFlightModeReceived{{7, 2, QStringLiteral("HOLD"), AutopilotKind::px4, {kLoiter, kAuto}}});
    ASSERT_TRUE(state().vehicles.contains(7));
    const DroneStatus placeholder = *state().vehicles.find(7);
    EXPECT_EQ(placeholder.timestamp, 0);
    EXPECT_EQ(placeholder.linkId, 2);
    EXPECT_FALSE(placeholder.position);
    EXPECT_EQ(state().selectedSystemId, 7);
    EXPECT_TRUE(state().lastSeenAt.contains(7));

    // The link has to be given. With the default link 1 this would count as a different vehicle
    // using id 7, and the one on link 2 would keep the entry.
    hear(7, 100, 2);
    const DroneStatus* heard = state().vehicles.find(7);
    // The record brought a position but no mode, so the values of the earlier report must have
    // been merged into it.
    EXPECT_EQ(heard->flightMode, QStringLiteral("HOLD"));
    EXPECT_EQ(heard->autopilot, AutopilotKind::px4);
    EXPECT_EQ(heard->availableModes, (std::vector<FlightModeChoice>{kLoiter, kAuto}));
    EXPECT_TRUE(heard->position);

    // A report without a mode list keeps the modes known; it does not refresh lastSeenAt.
    clock.fake.advance(2000ms);
    const auto seen = *state().lastSeenAt.find(7);
    add(TelemetryFlightModeReceived{{7, 2, QStringLiteral("MISSION"), AutopilotKind::px4, {}}});
    EXPECT_EQ(state().vehicles.find(7)->flightMode, QStringLiteral("MISSION"));
    EXPECT_EQ(state().vehicles.find(7)->availableModes.size(), 2u);
    // Only telemetry counts as a sign of life here. After 2 s the report changes the mode but
    // leaves the time as it was, so reports alone would not keep a vehicle online.
    EXPECT_EQ(*state().lastSeenAt.find(7), seen);
}

TEST_F(TelemetryBlocTest, FreshnessFollowsTheAgeOfTheLastChange) {
    subscribe();
    hear(1, 100);
    const auto seen = *state().lastSeenAt.find(1);
    struct Case {
        std::chrono::microseconds age;
        VehicleFreshness expected;
    };
    // Both limits belong to the fresher side: exactly 3 s is still online and exactly 6 s still
    // stale, and one microsecond more moves the vehicle on.
    for (const Case c :
         {Case{3'000'000us, VehicleFreshness::online}, Case{3'000'001us, VehicleFreshness::stale},
          Case{6'000'000us, VehicleFreshness::stale}, Case{6'000'001us, VehicleFreshness::offline}}) {
        // Sets the reading so that the age is exactly the wanted one. The inner clock has not
        // moved since the record, so the subtracted part is 0 and an age of 3,000,001 us gives the
        // same extra.
        clock.extra = c.age - std::chrono::duration_cast<std::chrono::microseconds>(clock.fake.now() - seen);
        // Sent by hand, because the extra time does not make the timer fire.
        add(TelemetryFreshnessTicked{});
        EXPECT_EQ(state().freshnessOf(1), c.expected) << c.age.count() << " us";
    }
    // A new record brings it back at once.
    hear(1, 200);
    // The age is counted from the reading at which the new record arrived, so it is 0 again
    // although the extra time is still set.
    EXPECT_EQ(state().freshnessOf(1), VehicleFreshness::online);
}

TEST_F(TelemetryBlocTest, ARepeatedRecordDoesNotKeepAVehicleFresh) {
    subscribe();
    hear(1, 100);
    hear(2, 100);
    // Both vehicles are now 3 s old and just online. Only vehicle 2 then sends a changed
    // timestamp, so one second later vehicle 1 is 4 s old and stale while vehicle 2 is 1 s old. At
    // 7 s vehicle 1 is offline.
    advanceSeconds(3);
    hear(1, 100);  // the core repeats its last record
    hear(2, 200);
    EXPECT_EQ(state().freshnessOf(1), VehicleFreshness::online);
    advanceSeconds(1);
    EXPECT_EQ(state().freshnessOf(1), VehicleFreshness::stale);
    EXPECT_EQ(state().freshnessOf(2), VehicleFreshness::online);
    advanceSeconds(3);
    EXPECT_EQ(state().freshnessOf(1), VehicleFreshness::offline);
    EXPECT_EQ(state().vehicles.size(), 2u);  // never removed
}

TEST_F(TelemetryBlocTest, AnUnansweredCommandTimesOutAfterEightSeconds) {
    subscribe();
    hear(1, 100);
    request(MissionRunCommand::takeoff);
    ASSERT_EQ(repository->missionRuns.size(), 1u);
    EXPECT_EQ(repository->missionRuns[0].altitude, 30.0);
    ASSERT_TRUE(state().pendingCommands.contains(1));
    EXPECT_EQ(state().pendingCommands.find(1)->command, MissionRunCommand::takeoff);

    // The limit is reached at 8 s, not passed: after seven ticks the command is still pending, and
    // the eighth removes it and reports the failure.
    advanceSeconds(7);
    EXPECT_TRUE(state().pendingCommands.contains(1));
    EXPECT_FALSE(state().missionCommandFailure);
    advanceSeconds(1);
    EXPECT_FALSE(state().pendingCommands.contains(1));
    ASSERT_TRUE(state().missionCommandFailure);
    const Failure& failure = *state().missionCommandFailure;
    EXPECT_EQ(failure.kind, FailureKind::CommandRejected);
    EXPECT_EQ(failure.message, QStringLiteral("vehicle 1 command was not acknowledged"));
    EXPECT_EQ(failure.reason, QStringLiteral("timeout"));
    EXPECT_EQ(failure.systemId, 1);

    // The core's own time-out report that follows changes nothing, and neither does a second.
    const size_t before = states.size();
    // The pending entry is already gone, so these answers match nothing. If they were reported,
    // the operator would get a second failure for one command.
    ack(1, MissionRunCommand::takeoff, MissionRunAckResult::timeout);
    ack(1, MissionRunCommand::takeoff, MissionRunAckResult::timeout);
    EXPECT_EQ(states.size(), before);
}

TEST_F(TelemetryBlocTest, ProgressReportsRestartTheWait) {
    subscribe();
    hear(1, 100);
    request(MissionRunCommand::land);
    advanceSeconds(7);
    // The wait now counts from second 7. At second 14 only 7 s have passed since the report and
    // the command is pending; at second 15 it is 8 s and the command times out.
    ack(1, MissionRunCommand::land, MissionRunAckResult::inProgress);
    advanceSeconds(7);
    EXPECT_TRUE(state().pendingCommands.contains(1));
    EXPECT_FALSE(state().missionCommandFailure);
    advanceSeconds(1);
    EXPECT_FALSE(state().pendingCommands.contains(1));
    EXPECT_EQ(state().missionCommandFailure->reason, QStringLiteral("timeout"));
}

TEST_F(TelemetryBlocTest, SeveralTimeOutsInOneTickEachMakeAState) {
    subscribe();
    hear(1, 100);
    hear(2, 100);
    request(MissionRunCommand::arm, 1);
    // A command that is not deferred is accepted for the selected vehicle only, so the selection
    // has to move before vehicle 2 can be given its command. Vehicle 1 stays pending meanwhile.
    add(TelemetryVehicleSelected{2});
    request(MissionRunCommand::arm, 2);
    states.clear();
    clock.fake.advance(8000ms);  // eight ticks handled together, at 8 s
    runPostedEvents();
    // One state holds a single command failure, so putting both time-outs into one would lose the
    // first. Both vehicles also pass the 6 s limit here, and that adds no third state.
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].missionCommandFailure->systemId, 1);
    EXPECT_EQ(states[1].missionCommandFailure->systemId, 2);
    // The serial grows by one with each failure, across vehicles.
    EXPECT_EQ(states[1].missionCommandFailure->serial, states[0].missionCommandFailure->serial + 1);
    EXPECT_TRUE(states[1].pendingCommands.empty());
}

TEST_F(TelemetryBlocTest, AnAcceptedAnswerFreesTheVehicleWithFeedback) {
    subscribe();
    hear(1, 100);
    request(MissionRunCommand::arm);
    // Another command's answer is not this one's.
    ack(1, MissionRunCommand::land, MissionRunAckResult::accepted);
    // An answer has to match the command as well as the vehicle. Accepting the land answer here
    // would free the vehicle while its arm command is still unanswered.
    EXPECT_TRUE(state().pendingCommands.contains(1));
    EXPECT_FALSE(state().commandFeedback);

    ack(1, MissionRunCommand::arm, MissionRunAckResult::accepted);
    EXPECT_FALSE(state().pendingCommands.contains(1));
    ASSERT_TRUE(state().commandFeedback);
    // The last value is the serial. Without it, a second accepted arm would give an equal feedback
    // and could not be told from the first.
    EXPECT_EQ(*state().commandFeedback,
              (CommandAckFeedback{1, MissionRunCommand::arm, MissionRunAckResult::accepted, 1}));

    // The same answer to the next arm is a new feedback.
    request(MissionRunCommand::arm);
    ack(1, MissionRunCommand::arm, MissionRunAckResult::accepted);
    EXPECT_EQ(state().commandFeedback->serial, 2);
}

TEST_F(TelemetryBlocTest, RejectionsNameTheCommandAndTheResult) {
    subscribe();
    hear(1, 100);
    // guide is never pending: its acceptance changes nothing, its refusal is reported.
    request(MissionRunCommand::guide);
    // As it is not tracked, an acceptance has nothing to clear and emits no state; a later guide
    // is not held back either.
    EXPECT_TRUE(state().pendingCommands.empty());
    const size_t before = states.size();
    ack(1, MissionRunCommand::guide, MissionRunAckResult::accepted);
    EXPECT_EQ(states.size(), before);
    ack(1, MissionRunCommand::guide, MissionRunAckResult::denied);
    ASSERT_TRUE(state().missionCommandFailure);
    EXPECT_EQ(state().missionCommandFailure->kind, FailureKind::CommandRejected);
    // The message is put together from the vehicle id, the command name and the result name. The
    // reason holds the result name alone, so it can be checked without taking the message apart.
    EXPECT_EQ(state().missionCommandFailure->message, QStringLiteral("vehicle 1 rejected guide: denied"));
    EXPECT_EQ(state().missionCommandFailure->reason, QStringLiteral("denied"));

    request(MissionRunCommand::changeSpeed);
    ack(1, MissionRunCommand::changeSpeed, MissionRunAckResult::temporarilyRejected);
    // A temporary rejection is final for this command: the vehicle is free again and nothing is
    // retried on its behalf.
    EXPECT_FALSE(state().pendingCommands.contains(1));
    EXPECT_EQ(state().missionCommandFailure->message,
              QStringLiteral("vehicle 1 rejected changeSpeed: temporarilyRejected"));
    EXPECT_EQ(state().missionCommandFailure->reason, QStringLiteral("temporarilyRejected"));
}

TEST_F(TelemetryBlocTest, OneOutstandingCommandPerVehicle) {
    subscribe();
    hear(1, 100);
    // With a latency, the takeoff is still on its way when the next request comes. This tests the
    // time before the send has answered, and the land request below tests the time after it, while
    // the acknowledgement is missing.
    repository->latency = 500ms;
    request(MissionRunCommand::takeoff);
    request(MissionRunCommand::start);  // while the takeoff is being sent and pending
    clock.fake.advance(500ms);
    runPostedEvents();
    request(MissionRunCommand::land);
    // Gives a request that was queued instead of dropped the time to show up. The repository
    // records at the call, so one entry proves that start and land never reached it.
    clock.fake.advance(500ms);
    runPostedEvents();
    ASSERT_EQ(repository->missionRuns.size(), 1u);
    EXPECT_EQ(repository->missionRuns[0].command, MissionRunCommand::takeoff);
    EXPECT_EQ(state().pendingCommands.find(1)->command, MissionRunCommand::takeoff);
}

TEST_F(TelemetryBlocTest, ABusyCoreMarksTheVehicleUntilItAnswers) {
    subscribe();
    hear(1, 100);
    // Scripted before the request, as the result is taken at the moment of sending.
    repository->sendResults.push_back(fail(stillWaiting()));
    request(MissionRunCommand::arm);
    // The arm was not sent out, so it is not pending. The vehicle is marked busy instead, because
    // the core still waits for an answer to something else.
    EXPECT_FALSE(state().pendingCommands.contains(1));
    EXPECT_TRUE(state().ackBusySince.contains(1));
    ASSERT_TRUE(state().missionCommandFailure);
    const Failure& failure = *state().missionCommandFailure;
    EXPECT_EQ(failure.kind, FailureKind::CommandDispatch);
    EXPECT_EQ(failure.message, stillWaiting().message);
    // The dispatch failure wraps the core's own: it takes over the message, adds the vehicle and
    // keeps the original as its cause.
    ASSERT_TRUE(failure.cause);
    EXPECT_EQ(*failure.cause, stillWaiting());
    EXPECT_EQ(failure.systemId, 1);

    request(MissionRunCommand::disarm);  // dropped while busy
    EXPECT_EQ(repository->missionRuns.size(), 1u);

    // Any answer for the vehicle frees it.
    ack(1, MissionRunCommand::takeoff, MissionRunAckResult::accepted);
    // The answer was for takeoff although the refused command was arm. The busy mark does not know
    // which command the core waits for, so it cannot ask for a match.
    EXPECT_FALSE(state().ackBusySince.contains(1));
    EXPECT_FALSE(state().commandFeedback);  // nothing of ours was pending
    request(MissionRunCommand::disarm);
    EXPECT_EQ(repository->missionRuns.size(), 2u);
}

TEST_F(TelemetryBlocTest, ABusyVehicleIsFreedEightSecondsAfterTheLastConfirmation) {
    subscribe();
    hear(1, 100);
    repository->sendResults.push_back(fail(stillWaiting()));
    request(MissionRunCommand::land);
    advanceSeconds(5);
    // Progress restarts the busy wait as it does for a pending command. From second 5, the mark is
    // 7 s old at second 12 and still set; at second 13 it reaches 8 s and is removed with the
    // usual time-out failure.
    ack(1, MissionRunCommand::land, MissionRunAckResult::inProgress);
    advanceSeconds(7);
    EXPECT_TRUE(state().ackBusySince.contains(1));
    advanceSeconds(1);
    EXPECT_FALSE(state().ackBusySince.contains(1));
    EXPECT_EQ(state().missionCommandFailure->message,
              QStringLiteral("vehicle 1 command was not acknowledged"));
}

TEST_F(TelemetryBlocTest, OtherSendFailuresFreeTheVehicle) {
    subscribe();
    hear(1, 100);
    // Also a link failure, but not the busy one, so the vehicle is neither pending nor busy and
    // can be sent a command at once.
    repository->sendResults.push_back(fail(Failure::link(QStringLiteral("link 1 is not connected"))));
    request(MissionRunCommand::takeoff);
    EXPECT_TRUE(state().pendingCommands.empty());
    EXPECT_TRUE(state().ackBusySince.empty());
    EXPECT_EQ(state().missionCommandFailure->kind, FailureKind::CommandDispatch);
    EXPECT_EQ(state().missionCommandFailure->message, QStringLiteral("link 1 is not connected"));

    // A later successful send clears the failure.
    request(MissionRunCommand::takeoff);
    // The script is used up, so this send succeeds.
    EXPECT_FALSE(state().missionCommandFailure);
}

TEST_F(TelemetryBlocTest, WithoutAcknowledgementsCommandsAreSentUntracked) {
    // Unlike a missing flight-mode stream, which sets the failed status, a missing answer stream
    // leaves the status as it is.
    repository->ackFailure = Failure::unsupported(QStringLiteral("no acks"));
    subscribe();
    EXPECT_EQ(state().status, TelemetryStatus::waiting);  // silently
    hear(1, 100);
    request(MissionRunCommand::arm);
    EXPECT_EQ(repository->missionRuns.size(), 1u);
    // No answer could ever clear a pending entry here, so tracking would end each command in a
    // false time-out and block the vehicle until then.
    EXPECT_TRUE(state().pendingCommands.empty());

    repository->sendResults.push_back(fail(stillWaiting()));
    request(MissionRunCommand::arm);
    // The busy mark is left out for the same reason; the failed send is still reported.
    EXPECT_TRUE(state().ackBusySince.empty());
    EXPECT_EQ(state().missionCommandFailure->kind, FailureKind::CommandDispatch);
}

TEST_F(TelemetryBlocTest, CommandsForAnotherVehicleThanTheConfirmedOneAreRefused) {
    subscribe();
    hear(1, 100);
    hear(2, 100);
    struct Case {
        int linkId;
        int systemId;
        bool deferred;
        const char* message;
    };
    // Vehicle 1 on link 1 is selected. The first two targets miss it by system and by link; the
    // deferred ones are compared with the whole table and miss it by an unknown system 9 and by a
    // wrong link for system 2. Link and system must both fit in either check.
    for (const Case c : {Case{1, 2, false, "confirmed target link 1 system 2 is not the selected vehicle"},
                         Case{4, 1, false, "confirmed target link 4 system 1 is not the selected vehicle"},
                         Case{1, 9, true, "confirmed target link 1 system 9 is not a tracked vehicle"},
                         Case{3, 2, true, "confirmed target link 3 system 2 is not a tracked vehicle"}}) {
        request(MissionRunCommand::guide, c.systemId, c.linkId, c.deferred);
        ASSERT_TRUE(state().missionCommandFailure);
        EXPECT_EQ(state().missionCommandFailure->kind, FailureKind::CommandTargetMismatch);
        EXPECT_EQ(state().missionCommandFailure->message, QString::fromUtf8(c.message));
        EXPECT_EQ(state().missionCommandFailure->systemId, c.systemId);
    }
    // The target is checked before sending, so a refused command leaves no trace in the
    // repository.
    EXPECT_TRUE(repository->missionRuns.empty());

    // A deferred command may go to a vehicle that is not selected.
    request(MissionRunCommand::guide, 2, 1, true);
    EXPECT_EQ(repository->missionRuns.size(), 1u);
}

TEST_F(TelemetryBlocTest, RepeatedEqualFailuresStillMakeNewStates) {
    subscribe();
    hear(1, 100);
    states.clear();
    // System 5 was never heard, so both requests are refused with the same text. Only the serial,
    // 1 and then 2, makes the second state differ from the first.
    request(MissionRunCommand::arm, 5);
    request(MissionRunCommand::arm, 5);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].missionCommandFailure->message, states[1].missionCommandFailure->message);
    EXPECT_EQ(states[0].missionCommandFailure->serial, 1);
    EXPECT_EQ(states[1].missionCommandFailure->serial, 2);
}

TEST_F(TelemetryBlocTest, AModeChangeIsSentForTheSelectedVehicleOnly) {
    subscribe();
    hear(1, 100);
    // The list offers kLoiter alone, which makes kAuto the mode this vehicle does not have.
    add(TelemetryFlightModeReceived{{1, 1, QStringLiteral("HOLD"), AutopilotKind::arduPilot, {kLoiter}}});
    repository->latency = 200ms;

    // A mode the vehicle does not offer is ignored.
    const size_t before = states.size();
    add(TelemetryFlightModeRequested{kAuto, 1, 1});
    EXPECT_EQ(states.size(), before);

    add(TelemetryFlightModeRequested{kLoiter, 1, 1});
    // Seen only because of the latency: the flag is set while the send waits and taken back when
    // it answers, whether with success or failure.
    EXPECT_TRUE(state().modeChangeInProgress);
    clock.fake.advance(200ms);
    runPostedEvents();
    EXPECT_FALSE(state().modeChangeInProgress);
    EXPECT_FALSE(state().modeChangeFailure);
    ASSERT_EQ(repository->modeChanges.size(), 1u);
    EXPECT_EQ(repository->modeChanges[0], (SetFlightModeParams{1, 1, kLoiter}));
    // A successful send does not change the shown mode. Only a report from the vehicle does, so
    // the display never runs ahead of the aircraft.
    EXPECT_EQ(state().vehicles.find(1)->flightMode, QStringLiteral("HOLD"));  // until the report

    repository->sendResults.push_back(fail(Failure::unsupported(QStringLiteral("no flight-mode catalog"))));
    add(TelemetryFlightModeRequested{kLoiter, 1, 1});
    clock.fake.advance(200ms);
    runPostedEvents();
    EXPECT_FALSE(state().modeChangeInProgress);
    // The failure is kept as the repository gave it, without the dispatch wrapping used for
    // mission commands, and in a field of its own.
    EXPECT_EQ(state().modeChangeFailure, Failure::unsupported(QStringLiteral("no flight-mode catalog")));

    // The operator chose it for vehicle 2, which is no longer the selected one.
    add(TelemetryFlightModeRequested{kLoiter, 1, 2});
    add(TelemetryFlightModeRequested{kLoiter, 3, 1});
    // Still the two sends from above. A wrong target is reported through the mission command
    // failure, even for a mode change.
    EXPECT_EQ(repository->modeChanges.size(), 2u);
    EXPECT_EQ(state().missionCommandFailure->kind, FailureKind::CommandTargetMismatch);
    EXPECT_EQ(state().missionCommandFailure->message,
              QStringLiteral("confirmed target link 3 system 1 is not the selected vehicle"));
}

TEST_F(TelemetryBlocTest, ASecondVehicleWithTheSameSystemIdWaitsUntilTheFirstIsOffline) {
    subscribe();
    hear(1, 100, 1);
    add(TelemetryFlightModeReceived{{1, 1, QStringLiteral("HOLD"), AutopilotKind::px4, {kLoiter}}});
    request(MissionRunCommand::arm, 1, 1);

    // The other vehicle's records and answers are ignored while the first is online or stale.
    hear(1, 555, 2);
    // Not shown, but remembered for its link: when this vehicle takes over the entry further down,
    // RTL is the mode it brings along.
    add(TelemetryFlightModeReceived{{1, 2, QStringLiteral("RTL"), AutopilotKind::arduPilot, {}}});
    ack(1, MissionRunCommand::arm, MissionRunAckResult::denied, 2);
    EXPECT_EQ(state().vehicles.find(1)->linkId, 1);
    EXPECT_EQ(state().vehicles.find(1)->timestamp, 100);
    EXPECT_EQ(state().vehicles.find(1)->flightMode, QStringLiteral("HOLD"));
    // The denial came over link 2 and the command went to link 1, so it neither frees the vehicle
    // nor counts as a rejection.
    EXPECT_TRUE(state().pendingCommands.contains(1));
    EXPECT_FALSE(state().missionCommandFailure);
    ack(1, MissionRunCommand::arm, MissionRunAckResult::accepted, 1);
    EXPECT_FALSE(state().pendingCommands.contains(1));

    // Commands addressed to the other link are refused.
    request(MissionRunCommand::land, 1, 2);
    EXPECT_EQ(state().missionCommandFailure->kind, FailureKind::CommandTargetMismatch);
    add(TelemetryFlightModeRequested{kLoiter, 2, 1});
    EXPECT_TRUE(repository->modeChanges.empty());

    // The first vehicle is now exactly 6 s old, which is still stale, so the second may not take
    // the entry yet. One second more makes it offline.
    advanceSeconds(6);
    hear(1, 600, 2);
    EXPECT_EQ(state().vehicles.find(1)->linkId, 1);  // stale, not offline yet
    advanceSeconds(1);
    EXPECT_EQ(state().freshnessOf(1), VehicleFreshness::offline);

    hear(1, 700, 2);
    const DroneStatus* taken = state().vehicles.find(1);
    // The record itself causes the takeover; going offline alone left the entry with the first
    // vehicle.
    EXPECT_EQ(taken->linkId, 2);
    EXPECT_EQ(taken->timestamp, 700);
    // Its own last report, not the first vehicle's modes.
    EXPECT_EQ(taken->flightMode, QStringLiteral("RTL"));
    EXPECT_EQ(taken->autopilot, AutopilotKind::arduPilot);
    // The second vehicle reported no list, so none is shown. Keeping the first one's modes would
    // offer choices that belong to another aircraft.
    EXPECT_TRUE(taken->availableModes.empty());
    EXPECT_EQ(state().freshnessOf(1), VehicleFreshness::online);
    // The selection is by system id, so it now points at the second vehicle without being touched.
    EXPECT_EQ(state().selectedSystemId, 1);

    // Now the first vehicle is the one ignored, and commands go to the second only.
    hear(1, 800, 1);
    EXPECT_EQ(state().vehicles.find(1)->linkId, 2);
    request(MissionRunCommand::arm, 1, 1);
    request(MissionRunCommand::arm, 1, 2);
    // The first entry is the arm from the beginning. Of the two requests just made, the one for
    // link 1 was refused and the one for link 2 was sent.
    ASSERT_EQ(repository->missionRuns.size(), 2u);
    EXPECT_EQ(repository->missionRuns[1].linkId, 2);
}

// A reconnection gives the same vehicles new link ids; the core reports their modes once, on
// the first heartbeat of the new link. They keep mode, modes and commands at once.
TEST_F(TelemetryBlocTest, AfterItsLinkClosedTheVehicleOnTheNewLinkTakesOverAtOnceWithItsModes) {
    subscribe();
    hear(1, 100, 0);
    add(TelemetryFlightModeReceived{{1, 0, QStringLiteral("RTL"), AutopilotKind::arduPilot, {kLoiter, kAuto}}});
    hear(2, 100, 0);
    add(TelemetryFlightModeReceived{{2, 0, QStringLiteral("HOLD"), AutopilotKind::px4, {kLoiter}}});

    // Closing the link lifts the rule that a holder must be offline first. No time passes before
    // the new link is heard, so without this event the old entries would still be online and would
    // keep their place.
    add(TelemetryLinkClosed{0});
    // A record of the closed link that was still on its way is no sign of life.
    hear(1, 150, 0);
    // Vehicle 1: the mode report comes first; vehicle 2: telemetry first, the report after.
    add(TelemetryFlightModeReceived{{1, 2, QStringLiteral("RTL"), AutopilotKind::arduPilot, {kLoiter, kAuto}}});
    hear(1, 200, 2);
    // Vehicle 2 takes over with telemetry alone, so its mode report arrives when the entry is
    // already on link 2. Both orders must end the same, because the report comes only once.
    hear(2, 200, 2);
    add(TelemetryFlightModeReceived{{2, 2, QStringLiteral("HOLD"), AutopilotKind::px4, {kLoiter}}});

    for (int id : {1, 2}) {
        const DroneStatus* v = state().vehicles.find(id);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->linkId, 2) << id;
        EXPECT_EQ(v->timestamp, 200) << id;
        // Losing the mode at the takeover would be lasting, as no second report follows to repair
        // it.
        EXPECT_NE(v->flightMode, kNoFlightMode) << id;
        EXPECT_FALSE(v->availableModes.empty()) << id;
    }
    EXPECT_EQ(state().vehicles.find(1)->availableModes, (std::vector<FlightModeChoice>{kLoiter, kAuto}));

    // Mode changes and commands go to the new link.
    add(TelemetryFlightModeRequested{kLoiter, 2, 1});
    ASSERT_EQ(repository->modeChanges.size(), 1u);
    EXPECT_EQ(repository->modeChanges[0].linkId, 2);
    request(MissionRunCommand::arm, 1, 2);
    ASSERT_EQ(repository->missionRuns.size(), 1u);
    EXPECT_EQ(repository->missionRuns[0].linkId, 2);

    // A link id the core hands out again: heard a while after the closing, its vehicle is live.
    add(TelemetryLinkClosed{2});
    // The time that has passed is what counts. A record right after the closing was ignored above;
    // one that comes 2 s later shows that the link id is in use again. The vehicle is then live on
    // link 2, so the record from link 5 is a rival and is ignored.
    advanceSeconds(2);
    hear(1, 300, 2);
    hear(1, 310, 5);
    EXPECT_EQ(state().vehicles.find(1)->linkId, 2);
}

TEST_F(TelemetryBlocTest, UnchangedMapsKeepTheirIdentity) {
    subscribe();
    hear(1, 100);
    // The copy shares its maps with the original, which is what makes the comparison by identity
    // meaningful.
    const TelemetryState before = state();
    hear(1, 200);
    EXPECT_FALSE(state().vehicles.sameAs(before.vehicles));
    // The vehicle was online before and after the record, so this map must not be rebuilt. A map
    // with equal contents but a new identity would look like a change to whoever compares with
    // sameAs.
    EXPECT_TRUE(state().freshness.sameAs(before.freshness));
    EXPECT_TRUE(state().pendingCommands.sameAs(before.pendingCommands));
    EXPECT_TRUE(state().ackBusySince.sameAs(before.ackBusySince));
}

TEST_F(TelemetryBlocTest, ClosingEndsTheSubscriptionsAndTheTick) {
    subscribe();
    // The one timer is the freshness tick; it starts with the subscription.
    EXPECT_EQ(clock.fake.pendingTimers(), 1);
    bloc->close();
    // Posted events are not run in between, so close() itself has to stop the tick and drop all
    // three listeners before it returns.
    EXPECT_EQ(clock.fake.pendingTimers(), 0);
    EXPECT_FALSE(repository->telemetry.hasListener());
    EXPECT_FALSE(repository->acks.hasListener());
    EXPECT_FALSE(repository->flightModes.hasListener());
}
