/*
 * Tests the repository that stands between the telemetry data source and the tuning code, with a
 * fake source whose stream controllers and request lists the tests reach directly. Records and
 * autotune replies go in through the controllers and must come out only for the watched link and
 * system. Requests go the other way and are read back from the fake's lists. Errors from the
 * source, the stream or the provider must arrive as Failure values.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "fake_tuning_telemetry_data_source.h"
#include "tuning/telemetry/tuning_telemetry_repository_impl.h"

namespace kestrix {
namespace {

using testing::FakeTuningTelemetryDataSource;

VehicleTarget target(int linkId, int systemId) {
    VehicleTarget t;
    t.linkId = linkId;
    t.systemId = systemId;
    return t;
}

// A record with just enough content to follow it through the repository: timeUs tells the records
// apart, and the one attitude value shows that the payload is carried over.
ControllerStateModel record(int linkId, int systemId, std::int64_t timeUs) {
    ControllerStateModel model;
    model.linkId = linkId;
    model.systemId = systemId;
    model.timeUs = timeUs;
    model.group = ControllerGroup::attitude;
    model.attitude[0] = 0.1;
    return model;
}

// The test and the repository share one source, so a test can feed or inspect what the repository
// uses. The provider reads the member when it is called and does not keep a copy of its own.
class TuningTelemetryRepositoryTest : public ::testing::Test {
  protected:
    std::shared_ptr<FakeTuningTelemetryDataSource> source = std::make_shared<FakeTuningTelemetryDataSource>();
    TuningTelemetryRepositoryImpl repository{[this] { return source; }};
};

TEST_F(TuningTelemetryRepositoryTest, WatchKeepsOnlyTheTargetsRecordsByLinkAndSystem) {
    auto stream = repository.watch(target(1, 1));
    ASSERT_TRUE(stream.has_value());
    std::vector<ControllerState> received;
    Subscription sub = stream->listen([&](const ControllerState& s) { received.push_back(s); });
    source->statesController.add(record(2, 1, 10));  // same system on another link
    source->statesController.add(record(1, 2, 20));  // another system on the same link
    source->statesController.add(record(1, 1, 30));
    // No event loop runs between add and this check, so records have to be delivered within the
    // add call itself.
    ASSERT_EQ(received.size(), 1U);
    EXPECT_EQ(received[0].timeUs, 30);
    EXPECT_EQ(received[0].attitude[0], 0.1);
    EXPECT_EQ(received[0].group, ControllerGroup::attitude);
}

TEST_F(TuningTelemetryRepositoryTest, StreamErrorsArriveAsFailures) {
    auto stream = repository.watch(target(1, 1));
    ASSERT_TRUE(stream.has_value());
    std::vector<Failure> errors;
    Subscription sub = stream->listen([](const ControllerState&) {},
                                      [&](std::exception_ptr e) {
                                          try {
                                              // An exception_ptr can only be examined by
                                              // rethrowing it. Another exception type is swallowed
                                              // below, and the size check then fails because an
                                              // entry is absent.
                                              std::rethrow_exception(e);
                                          } catch (const Failure& f) {
                                              errors.push_back(f);
                                          } catch (...) {
                                          }
                                      });
    source->statesController.addError(KestrixUnsupportedException(QStringLiteral("gone")));
    // An exception of the source is turned into a Failure of matching kind with its message kept;
    // one that already is a Failure must pass through unchanged.
    source->statesController.addError(std::make_exception_ptr(Failure::link(QStringLiteral("as it is"))));
    ASSERT_EQ(errors.size(), 2U);
    EXPECT_EQ(errors[0].kind, FailureKind::Unsupported);
    EXPECT_EQ(errors[0].message, QStringLiteral("gone"));
    EXPECT_EQ(errors[1], Failure::link(QStringLiteral("as it is")));
}

TEST_F(TuningTelemetryRepositoryTest, UnsupportedCoreFailsEveryOperationAndSendsNothing) {
    source->unsupported = true;
    const auto t = target(1, 1);
    auto watched = repository.watch(t);
    auto selected = repository.selectStream(t, ControllerStream::attitude);
    auto requested = repository.requestAutotune(t);
    auto acks = repository.watchAutotune(t);
    // The results are kept in locals because the loop holds pointers to the errors inside them.
    for (const Failure* f : {&watched.error(), &selected.error(), &requested.error(), &acks.error()}) {
        EXPECT_EQ(f->kind, FailureKind::Unsupported);
    }
    // Failing is not enough: neither request may have reached the source.
    EXPECT_TRUE(source->selections.empty());
    EXPECT_TRUE(source->autotuneRequests.empty());
}

TEST_F(TuningTelemetryRepositoryTest, ProviderErrorsBecomeFailures) {
    TuningTelemetryRepositoryImpl broken{
        []() -> std::shared_ptr<TuningTelemetryDataSource> { throw std::runtime_error("no session"); }};
    // The provider's exception must come back in the Result of the call that needed the source,
    // not escape to the caller, and its text must survive in the message.
    auto result = broken.requestAutotune(target(1, 1));
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().message.contains(QStringLiteral("no session")));
}

TEST_F(TuningTelemetryRepositoryTest, SelectStreamAndAutotuneGoToTheTarget) {
    ASSERT_TRUE(repository.selectStream(target(3, 7), ControllerStream::position).has_value());
    ASSERT_TRUE(repository.requestAutotune(target(3, 7)).has_value());
    // Link 3 and system 7 differ on purpose, so swapped ids would show. A selection lists link,
    // stream, system; an autotune request lists link, then system.
    EXPECT_EQ(source->selections,
              (std::vector<FakeTuningTelemetryDataSource::Selection>{{3, ControllerStream::position, 7}}));
    EXPECT_EQ(source->autotuneRequests, (std::vector<std::pair<int, int>>{{3, 7}}));
}

TEST_F(TuningTelemetryRepositoryTest, AutotuneRepliesOfTheTargetOnly) {
    auto stream = repository.watchAutotune(target(1, 1));
    ASSERT_TRUE(stream.has_value());
    std::vector<AutotuneReply> replies;
    Subscription sub = stream->listen([&](const AutotuneReply& r) { replies.push_back(r); });
    // Same system on another link, so this reply is dropped; the two for link 1 arrive in the
    // order sent, and the refusal keeps its empty second field.
    source->acksController.add({.linkId = 2, .systemId = 1, .reply = {AutotuneOutcome::running, 10}});
    source->acksController.add({.linkId = 1, .systemId = 1, .reply = {AutotuneOutcome::refused, std::nullopt}});
    source->acksController.add({.linkId = 1, .systemId = 1, .reply = {AutotuneOutcome::running, 42}});
    EXPECT_EQ(replies, (std::vector<AutotuneReply>{{AutotuneOutcome::refused, std::nullopt},
                                                   {AutotuneOutcome::running, 42}}));
}

}  // namespace
}  // namespace kestrix
