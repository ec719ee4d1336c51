/*
 * Runs a telemetry repository against a fake MAVLink source and a fake clock, and checks what
 * comes out of its streams, log and command calls. Statuses go in through the fake source, wait in
 * a queue of 32 places, and reach a listener when the clock is flushed, so tests send first, flush
 * next and then compare. Queue log lines appear earlier, at the send itself. Flight mode reports
 * and mission acknowledgements are expected without a flush. Errors put into the source come back
 * as Failure values, through the stream, the returned Result or an awaited call.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>
#include <vector>

#include "../core/event_loop.h"
#include "core/fake_clock.h"
#include "core/kestrix_exception.h"
#include "fake_mavlink_data_source.h"
#include "printers.h"
#include "telemetry/telemetry_repository_impl.h"

using namespace kestrix;
using namespace std::chrono_literals;
using kestrix::test::FakeMavlinkDataSource;

namespace {

// The repository is declared last because its initializer takes the source, the clock and a lambda
// that writes to the log. Members are destroyed in reverse order, so those three outlive it.
// GoogleTest builds a new fixture for each test, which is why the log and the drop counts start
// from nothing.
class TelemetryRepositoryTest : public ::testing::Test {
  protected:
    // Listens to a telemetry stream, collecting statuses and errors.
    struct Listener {
        std::vector<DroneStatus> statuses;
        std::vector<Failure> errors;
        // Declared after the vectors, so it is destroyed before the storage its callbacks write
        // to.
        Subscription subscription;
        // The callbacks capture this, so a Listener must stay where it was built; a copy or a move
        // would leave them filling the old object.
        explicit Listener(const Stream<DroneStatus>& stream) {
            subscription = stream.listen([this](const DroneStatus& s) { statuses.push_back(s); },
                                         [this](std::exception_ptr e) { errors.push_back(asFailure(e)); });
        }
        // Rethrowing is the way to get at the type inside an exception_ptr. Something other than a
        // Failure becomes a marked value, so a comparison fails with a readable text instead of an
        // escaping exception.
        static Failure asFailure(const std::exception_ptr& e) {
            try {
                std::rethrow_exception(e);
            } catch (const Failure& f) {
                return f;
            } catch (...) {
                return Failure::unknownNative(QStringLiteral("not a Failure"));
            }
        }
    };

    FakeClock clock;
    std::shared_ptr<FakeMavlinkDataSource> source = std::make_shared<FakeMavlinkDataSource>();
    QStringList log;
    TelemetryRepositoryImpl repository{source, clock, [this](const QString& line) { log << line; }};
};

}  // namespace

TEST_F(TelemetryRepositoryTest, ABurstForOneVehicleIsCoalescedToItsNewestStatus) {
    Result<Stream<DroneStatus>> stream = repository.watchTelemetry();
    ASSERT_TRUE(stream);
    Listener listener(*stream);
    // The arguments are link, system and timestamp. All hundred share link 1 and system 1, so each
    // replaces the one before and only timestamp 100 is left.
    for (int i = 1; i <= 100; ++i) source->sendTelemetry(1, 1, i);
    source->sendTelemetry(2, 1, 7);  // same system id, other link: its own entry
    clock.flush();
    ASSERT_EQ(listener.statuses.size(), 2u);
    EXPECT_EQ(listener.statuses[0].timestamp, 100);
    EXPECT_EQ(listener.statuses[1].linkId, 2);
    // Replacing a queued status is not a drop: 101 sends filled two places, so nothing is logged.
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(TelemetryRepositoryTest, OverflowDropsTheOldestAndLogsEachNewDropOnce) {
    // The Result is a temporary that is gone after this statement; the listener holds on to the
    // subscription alone.
    Listener listener(*repository.watchTelemetry());
    // There are 33 vehicles for 32 places, so system 33 pushes out system 1 and causes the one log
    // line.
    for (int system = 1; system <= 33; ++system) source->sendTelemetry(1, system, 100);
    EXPECT_EQ(log, QStringList{QStringLiteral("telemetry queue at 32/32, dropped 1 (high water 32)")});
    source->sendTelemetry(1, 33, 200);  // replaces a queued one: nothing new dropped
    EXPECT_EQ(log.size(), 1);
    // System 34 pushes out system 2. The logged number is a running total, hence 2 and not 1.
    source->sendTelemetry(1, 34, 100);
    EXPECT_EQ(log.last(), QStringLiteral("telemetry queue at 32/32, dropped 2 (high water 32)"));
    clock.flush();
    ASSERT_EQ(listener.statuses.size(), 32u);
    // Systems 1 and 2 were dropped, leaving 3 to 34 in order of arrival, which is 32 statuses.
    EXPECT_EQ(listener.statuses.front().systemId, 3);
    EXPECT_EQ(listener.statuses.back().systemId, 34);
}

TEST_F(TelemetryRepositoryTest, OnlyTheNewestSubscriptionLogs) {
    Listener first(*repository.watchTelemetry());
    // Each watch call gets a queue of its own, and the newer one takes over the logging. Both
    // listeners have to be alive during the sends for the first to have a chance to log.
    Listener second(*repository.watchTelemetry());
    for (int system = 1; system <= 33; ++system) source->sendTelemetry(1, system, 100);
    // Both queues overflowed; one line.
    EXPECT_EQ(log, QStringList{QStringLiteral("telemetry queue at 32/32, dropped 1 (high water 32)")});
}

TEST_F(TelemetryRepositoryTest, ErrorsArriveAsFailuresAndASupersededOneIsLogged) {
    Listener listener(*repository.watchTelemetry());
    source->telemetry.addError(KestrixNotConnectedException(QStringLiteral("link 1 closed")));
    // Just one error can be pending. The timeout replaces the closed link before the flush, and
    // the loss is logged at once.
    source->telemetry.addError(KestrixTimeoutException(QStringLiteral("no heartbeat")));
    EXPECT_EQ(log, QStringList{QStringLiteral("telemetry queue superseded 1 pending error(s) at 1/32")});
    clock.flush();
    EXPECT_EQ(listener.errors, std::vector<Failure>{Failure::timeout(QStringLiteral("no heartbeat"))});

    // An exception outside the Kestrix types keeps its type name in front of its text.
    source->telemetry.addError(std::make_exception_ptr(std::runtime_error("odd")));
    clock.flush();
    EXPECT_EQ(listener.errors.back(), Failure::unknownNative(QStringLiteral("std::runtime_error: odd")));
    source->sendTelemetry(1, 1, 5);  // the stream goes on
    clock.flush();
    EXPECT_EQ(listener.statuses.size(), 1u);
}

TEST_F(TelemetryRepositoryTest, ASetupErrorIsReturnedAsAFailure) {
    // The error must be in place before the watch calls, which report it in their Result, not
    // through a stream. The same one serves all three.
    source->setupError =
        std::make_exception_ptr(KestrixInvalidStateException(QStringLiteral("session closed")));
    const Failure expected = Failure::invalidInput(QStringLiteral("session closed"));
    EXPECT_EQ(repository.watchTelemetry().error(), expected);
    EXPECT_EQ(repository.watchFlightMode().error(), expected);
    EXPECT_EQ(repository.watchMissionRunAcks().error(), expected);
}

TEST_F(TelemetryRepositoryTest, FlightModeReportsCarryTheOfferedModes) {
    std::vector<FlightModeUpdate> updates;
    Subscription s =
        repository.watchFlightMode()->listen([&](const FlightModeUpdate& u) { updates.push_back(u); });
    source->flightModes.add(FlightModeReport{
        {VehicleId{2, 7, 1}, AutopilotType::arduPilot, QStringLiteral("LOITER")},
        {FlightModeOption{0, QStringLiteral("STABILIZE")}, FlightModeOption{5, QStringLiteral("LOITER")}}});
    ASSERT_EQ(updates.size(), 1u);
    // The ids change places, VehicleId{2, 7, 1} giving 7 and then 2, and each option turns from
    // number and name into name and number.
    EXPECT_EQ(updates[0],
              (FlightModeUpdate{7,
                                2,
                                QStringLiteral("LOITER"),
                                AutopilotKind::arduPilot,
                                {{QStringLiteral("STABILIZE"), 0}, {QStringLiteral("LOITER"), 5}}}));
}

TEST_F(TelemetryRepositoryTest, OnlyMissionRunAcknowledgementsPass) {
    std::vector<MissionRunAck> acks;
    Subscription s =
        repository.watchMissionRunAcks()->listen([&](const MissionRunAck& a) { acks.push_back(a); });
    // The filter looks at the command, not at the result. A reboot and an acknowledgement without
    // a command are left out although accepted, while a timed out rtl passes as terminate and goTo
    // as guide.
    source->acks.add(CommandAck{1, VehicleId{1, 3, 1}, CommandType::reboot, CommandResult::accepted, {}});
    source->acks.add(CommandAck{2, VehicleId{1, 3, 1}, std::nullopt, CommandResult::accepted, {}});
    source->acks.add(CommandAck{3, VehicleId{1, 3, 1}, CommandType::rtl, CommandResult::timeout, {}});
    source->acks.add(CommandAck{4, VehicleId{1, 3, 1}, CommandType::goTo, CommandResult::unknown, {}});
    EXPECT_EQ(acks, (std::vector<MissionRunAck>{
                        {1, 3, MissionRunCommand::terminate, MissionRunAckResult::timeout},
                        {1, 3, MissionRunCommand::guide, MissionRunAckResult::unknown},
                    }));
}

TEST_F(TelemetryRepositoryTest, SendsPassTheirNumbersAndReturnFailures) {
    EXPECT_TRUE(
        QCoro::waitFor(repository.sendMissionRun(MissionRunCommand::guide, 2, 7, 50.0, 24.1, 120.6, 0.0)));
    ASSERT_EQ(source->missionRuns.size(), 1u);
    // The repository takes 50.0 ahead of 24.1 and 120.6, while the source records it after them.
    // All are plain numbers, so a mix-up would still compile.
    EXPECT_EQ(source->missionRuns[0],
              (FakeMavlinkDataSource::MissionRun{MissionRunCommand::guide, 2, 7, 24.1, 120.6, 50.0, 0.0}));
    EXPECT_TRUE(QCoro::waitFor(repository.setFlightMode(2, {QStringLiteral("Loiter"), 5}, 7)));
    EXPECT_EQ(source->modeChanges[0],
              (FakeMavlinkDataSource::ModeChange{2, {5, QStringLiteral("Loiter")}, 7}));

    // Stays set, so both kinds of send below fail. The busy exception arrives as a link failure
    // inside the Result and is not thrown out of waitFor.
    source->sendError =
        std::make_exception_ptr(KestrixBusyException(QStringLiteral("still waiting for COMMAND_ACK")));
    const Failure busy = Failure::link(QStringLiteral("still waiting for COMMAND_ACK"));
    EXPECT_EQ(QCoro::waitFor(repository.sendMissionRun(MissionRunCommand::arm, 2, 7, 0, 0, 0, 0)).error(),
              busy);
    EXPECT_EQ(QCoro::waitFor(repository.setFlightMode(2, {QStringLiteral("Loiter"), 5}, 7)).error(), busy);
}
