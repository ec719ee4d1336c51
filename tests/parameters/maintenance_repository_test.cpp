/*
 * Checks how the maintenance repository turns vehicle commands into results, with no real link and
 * no real waiting. The fixture gives it a lambda that counts lookups and returns a shared fake
 * data source, together with a fake clock and a 6 s answer limit. A command is recorded in the
 * fake's sent list, and its answer comes back as a MaintenanceAck on ackStream, matched by request
 * id. A test either installs the answer with answerWith before it issues the command, or leaves
 * the command pending and moves the clock by hand.
 */
#include <gtest/gtest.h>

#include <QCoroTask>
#include <chrono>

#include "core/fake_clock.h"
#include "core/kestrix_exception.h"
#include "fake_parameter_sources.h"
#include "parameters/vehicle_maintenance_repository_impl.h"
#include "printers.h"

namespace kestrix {
namespace {

using namespace std::chrono_literals;
using test::drainEvents;
using test::FakeMaintenanceDataSource;
using test::settle;

class MaintenanceTest : public ::testing::Test {
  protected:
    FakeClock clock;
    std::shared_ptr<FakeMaintenanceDataSource> source = std::make_shared<FakeMaintenanceDataSource>();
    int lookups = 0;
    // The lambda captures this and reads source and lookups, so both must be declared before the
    // repository; members are built in declaration order. The count starts from zero commands: two
    // commands later it is exactly 2, so construction makes no lookup.
    VehicleMaintenanceRepositoryImpl repository{[this] {
                                                    ++lookups;
                                                    return source;
                                                },
                                                6s, clock};
    VehicleTarget arduPilot{1, 7, AutopilotKind::arduPilot, {}};

    // The vehicle answers every command at once with `result`.
    void answerWith(bool success, const char* result) {
        // The acknowledgement is added from inside the send itself and copies the request id just
        // sent, so it matches whichever command is running. The lambda keeps the bare result
        // pointer, so pass a string literal or something else that outlives the commands.
        source->onSend = [this, success, result](const FakeMaintenanceDataSource::Sent& sent) {
            source->ackStream.add(MaintenanceAck{sent.requestId, success, QString::fromLatin1(result)});
        };
    }
    static Result<void> outcomeOf(QCoro::Task<Result<void>> task) {
        auto outcome = test::outcomeOf(std::move(task));
        // An exception that escapes the repository is thrown again here and fails the test, so it
        // cannot be mistaken for a failed Result.
        if (outcome.error) std::rethrow_exception(outcome.error);
        return *outcome.value;
    }
};

TEST_F(MaintenanceTest, AnAcceptedCommandSucceedsAndEachCommandLooksTheDataSourceUpAnew) {
    answerWith(true, "accepted");
    EXPECT_TRUE(outcomeOf(repository.reboot(arduPilot)));
    EXPECT_TRUE(outcomeOf(repository.resetParametersToDefaults(arduPilot)));
    ASSERT_EQ(source->sent.size(), 2u);
    EXPECT_EQ(source->sent[0].command, MaintenanceCommand::reboot);
    EXPECT_EQ(source->sent[1].command, MaintenanceCommand::resetParameters);
    EXPECT_EQ(source->sent[1].linkId, 1);
    EXPECT_EQ(source->sent[1].systemId, 7);
    EXPECT_EQ(lookups, 2);
    // The subscription to the acknowledgements must end with the command, otherwise listeners
    // would pile up on the shared stream.
    EXPECT_FALSE(source->ackStream.hasListener());
}

TEST_F(MaintenanceTest, RcCalibrationIsSentOnlyToArduPilot) {
    answerWith(true, "unsupported");  // the data source counts unsupported as done for this command
    for (const auto kind : {AutopilotKind::px4, AutopilotKind::unknown}) {
        EXPECT_TRUE(outcomeOf(repository.setRcCalibrating(VehicleTarget{1, 7, kind, {}}, true)));
    }
    // Success alone would not show that the command was skipped, since the prepared answer reports
    // success too. The empty sent list does.
    EXPECT_TRUE(source->sent.empty());
    EXPECT_TRUE(outcomeOf(repository.setRcCalibrating(arduPilot, true)));
    EXPECT_TRUE(outcomeOf(repository.setRcCalibrating(arduPilot, false)));
    ASSERT_EQ(source->sent.size(), 2u);
    EXPECT_EQ(source->sent[0].command, MaintenanceCommand::rcCalibrationStart);
    EXPECT_EQ(source->sent[1].command, MaintenanceCommand::rcCalibrationEnd);
}

TEST_F(MaintenanceTest, ARefusalIsARejectionNamingCommandAndResult) {
    answerWith(false, "unsupported");
    // The message joins the command name and the result word, and the result is also passed on its
    // own. The 7 is the system id of the target.
    EXPECT_EQ(
        outcomeOf(repository.reboot(arduPilot)).error(),
        Failure::commandRejected(QStringLiteral("reboot unsupported"), QStringLiteral("unsupported"), 7, 0));
    answerWith(false, "denied");
    EXPECT_EQ(
        outcomeOf(repository.resetParametersToDefaults(arduPilot)).error(),
        Failure::commandRejected(QStringLiteral("resetParameters denied"), QStringLiteral("denied"), 7, 0));
}

TEST_F(MaintenanceTest, OnlyItsOwnRequestIdAnswersACommand) {
    auto pending = settle(repository.reboot(arduPilot));
    ASSERT_EQ(source->sent.size(), 1u);
    // An answer with the id raised by one arrives while the command waits. It reports success, so
    // accepting it would complete the task early and fail the isReady check.
    source->ackStream.add(MaintenanceAck{source->sent[0].requestId + 1, true, QStringLiteral("accepted")});
    clock.advance(5999ms);
    drainEvents();
    EXPECT_FALSE(pending.isReady());
    // 5999 ms plus 1 ms makes exactly the 6 s limit given to the fixture's repository.
    clock.advance(1ms);
    const auto outcome = QCoro::waitFor(std::move(pending));
    EXPECT_EQ(outcome.value->error(), Failure::timeout(QStringLiteral("no answer to reboot")));
    EXPECT_FALSE(source->ackStream.hasListener());
}

TEST_F(MaintenanceTest, ErrorsOfTheLookupAndTheSendAreMappedFailures) {
    // The error is raised on the send, after the lookup has succeeded, so the listener check below
    // covers cleanup on the failure path.
    source->sendError =
        std::make_exception_ptr(KestrixNotConnectedException(QStringLiteral("link 1 is down")));
    EXPECT_EQ(outcomeOf(repository.reboot(arduPilot)).error(),
              Failure::link(QStringLiteral("link 1 is down")));
    EXPECT_FALSE(source->ackStream.hasListener());

    // This repository gets a lookup that throws. The exception must come back as a Failure inside
    // the Result; if it escaped, outcomeOf would rethrow it.
    VehicleMaintenanceRepositoryImpl missing{[]() -> std::shared_ptr<VehicleMaintenanceDataSource> {
                                                 throw KestrixUnsupportedException(QStringLiteral(
                                                     "reboot and parameter reset commands needs ABI 0.16"));
                                             },
                                             6s, clock};
    EXPECT_EQ(outcomeOf(missing.reboot(arduPilot)).error(),
              Failure::unsupported(QStringLiteral("reboot and parameter reset commands needs ABI 0.16")));
}

}  // namespace
}  // namespace kestrix
