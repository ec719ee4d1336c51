/*
 * Follows status texts from a fake source through the message repository into the bloc that holds
 * the message list. The repository trims and numbers each text, stamps it with its clock and
 * derives a level from the severity; the bloc puts it at the front of a list limited to 500. Texts
 * arrive while send is running, but requests and clearing are bloc events that need
 * runPostedEvents.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "../core/event_loop.h"
#include "alert_fakes.h"
#include "core/fake_clock.h"
#include "core/kestrix_exception.h"
#include "printers.h"
#include "telemetry/failure_stream.h"
#include "telemetry/messages_bloc.h"
#include "telemetry/vehicle_message_repository_impl.h"

using namespace kestrix;
using namespace std::chrono_literals;

namespace {

TEST(VehicleMessage, TimeReadsAsLocalDateAndTimeWithLeadingZeros) {
    // Built and formatted as local time, so the expected text does not depend on the time zone of
    // the machine.
    EXPECT_EQ(formatMessageTime(QDateTime(QDate(2026, 1, 5), QTime(7, 8, 9))),
              QStringLiteral("2026-01-05 07:08:09"));
    EXPECT_EQ(formatMessageTime(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59))),
              QStringLiteral("2025-12-31 23:59:59"));
}

TEST(VehicleMessage, SeverityGivesTheLevel) {
    // The values sit on both sides of each limit: 3 is the last error, 4 the only warning, and 5
    // begins the infos.
    const std::pair<int, MessageLevel> cases[] = {
        {0, MessageLevel::error}, {3, MessageLevel::error}, {4, MessageLevel::warning},
        {5, MessageLevel::info},  {6, MessageLevel::info},  {7, MessageLevel::info},
    };
    for (const auto& [severity, level] : cases)
        EXPECT_EQ(messageLevelFromSeverity(severity), level) << severity;
}

class RepositoryTest : public ::testing::Test {
  protected:
    FakeClock clock{Clock::WallTime(std::chrono::seconds(1767596889))};  // 2026-01-05 07:08:09 UTC
    std::shared_ptr<test::FakeStatusTextSource> source = std::make_shared<test::FakeStatusTextSource>();
    // The lookup captures this and reads the source member, so both source and clock are declared
    // before the repository.
    VehicleMessageRepositoryImpl repository{[this] { return source; }, clock};
};

TEST_F(RepositoryTest, NumbersTrimmedTextsInArrivalOrderAndSkipsBlankOnes) {
    auto watched = repository.watch();
    ASSERT_TRUE(watched);
    std::vector<VehicleMessage> seen;
    Subscription subscription = watched->listen([&seen](const VehicleMessage& m) { seen.push_back(m); });

    source->send(1, 3, QStringLiteral("  PreArm: Need 3D Fix \n"));
    source->send(1, 6, QStringLiteral("   "));  // no message, no number
    // Moves the fake clock between two texts. The source sends no time, so the 1500 ms checked
    // below can come only from the repository's clock.
    clock.advance(1500ms);
    source->send(2, 4, QStringLiteral("Low battery"));

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (VehicleMessage{0, localTimeOf(Clock::WallTime(std::chrono::seconds(1767596889))),
                                       MessageLevel::error, QStringLiteral("PreArm: Need 3D Fix"), 1}));
    // Numbers start at 0 and the blank text used none up, so the second message kept is 1.
    EXPECT_EQ(seen[1].id, 1);
    EXPECT_EQ(seen[1].level, MessageLevel::warning);
    EXPECT_EQ(seen[1].systemId, 2);
    EXPECT_EQ(seen[0].time.msecsTo(seen[1].time), 1500);
}

TEST_F(RepositoryTest, ALookupThatThrowsIsAFailureAndStreamErrorsBecomeFailures) {
    VehicleMessageRepositoryImpl failing(
        []() -> std::shared_ptr<StatusTextDataSource> { throw KestrixUnsupportedException("calibration"); },
        clock);
    // The lookup runs inside watch, and its exception is turned into a failed Result.
    auto result = failing.watch();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, FailureKind::Unsupported);

    auto watched = repository.watch();
    ASSERT_TRUE(watched);
    std::vector<Failure> failures;
    Subscription subscription =
        watched->listen([](const VehicleMessage&) {},
                        [&failures](std::exception_ptr e) { failures.push_back(asFailure(e)); });
    source->controller.addError(std::runtime_error("broken"));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].kind, FailureKind::UnknownNative);
}

class MessagesBlocTest : public RepositoryTest {
  protected:
    // Runs once all members are built, so each test starts with a bloc already subscribed.
    void SetUp() override {
        bloc.add(MessagesSubscriptionRequested{});
        runPostedEvents();
    }
    // Shares an empty owner and merely points at the fixture's repository, so it deletes nothing.
    // This is sound because the repository belongs to the base class and is destroyed after the
    // bloc.
    std::shared_ptr<VehicleMessageRepositoryImpl> shared{std::shared_ptr<VehicleMessageRepositoryImpl>(),
                                                         &repository};
    MessagesBloc bloc{shared};
};

TEST_F(MessagesBlocTest, KeepsTheNewest500NewestFirst) {
    // Sends 501 texts, numbered 0 to 500, one more than fits.
    for (int i = 0; i < 501; ++i) source->send(1, 6, QStringLiteral("text %1").arg(i));
    const auto& messages = bloc.state().messages;
    ASSERT_EQ(messages.size(), 500u);
    EXPECT_EQ(messages.front().text, QStringLiteral("text 500"));
    EXPECT_EQ(messages.back().text, QStringLiteral("text 1"));  // text 0 pushed out
    source->send(1, 6, QStringLiteral("one more"));
    EXPECT_EQ(bloc.state().messages.size(), 500u);
    EXPECT_EQ(bloc.state().messages.back().text, QStringLiteral("text 2"));
}

TEST_F(MessagesBlocTest, ClearingEmptiesTheListAndStreamErrorsAreIgnored) {
    source->send(1, 3, QStringLiteral("PreArm: Need 3D Fix"));
    // The error neither removes the message nor ends the subscription; the text sent after
    // clearing still arrives.
    source->controller.addError(std::runtime_error("ignored"));
    EXPECT_EQ(bloc.state().messages.size(), 1u);
    bloc.add(MessagesCleared{});
    runPostedEvents();
    EXPECT_TRUE(bloc.state().messages.empty());
    source->send(1, 6, QStringLiteral("after"));
    EXPECT_EQ(bloc.state().messages.size(), 1u);
    // Clearing does not restart the numbers, since the repository counts them and the bloc only
    // holds the list.
    EXPECT_EQ(bloc.state().messages[0].id, 1);
}

TEST_F(MessagesBlocTest, ARepeatedRequestReplacesTheSubscription) {
    // SetUp has already made one request. If its subscription stayed open, the text would be
    // listed twice.
    bloc.add(MessagesSubscriptionRequested{});
    runPostedEvents();
    source->send(1, 6, QStringLiteral("once"));
    EXPECT_EQ(bloc.state().messages.size(), 1u);
}

TEST(MessagesBloc, AFailedSubscriptionLeavesTheListAlone) {
    auto repository = std::make_shared<VehicleMessageRepositoryImpl>(
        []() -> std::shared_ptr<StatusTextDataSource> { throw std::runtime_error("no source"); });
    MessagesBloc bloc(repository);
    int emitted = 0;
    Subscription counting = bloc.stream().listen([&emitted](const MessagesState&) { ++emitted; });
    bloc.add(MessagesSubscriptionRequested{});
    runPostedEvents();
    // The failed watch emits no state at all, not even an empty list.
    EXPECT_EQ(emitted, 0);
    EXPECT_TRUE(bloc.state().messages.empty());
}

}  // namespace
