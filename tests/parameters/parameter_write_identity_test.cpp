/*
 * Runs parameter writes and identity reads through the real repository, with a fake source in
 * place of the vehicle and a fake clock for time. A write passes from the use case through the
 * repository to the source, whose recorded writes and result stream the tests read and feed. Where
 * time matters, a test starts the call, feeds answers or moves the clock, and only then waits for
 * the outcome. A finished call has to give up its subscription, which the listener checks confirm.
 * The identity tests build on the write fixture and use the same clock, source and target.
 */
#include <gtest/gtest.h>

#include <QCoroTask>
#include <chrono>
#include <cmath>

#include "core/fake_clock.h"
#include "core/kestrix_exception.h"
#include "fake_parameter_sources.h"
#include "parameters/parameter_use_cases.h"
#include "parameters/vehicle_parameter_repository_impl.h"
#include "printers.h"

namespace kestrix {
namespace {

using namespace std::chrono_literals;
using test::drainEvents;
using test::FakeParameterDataSource;
using test::outcomeOf;
using test::settle;

class ParameterWriteTest : public ::testing::Test {
  protected:
    FakeClock clock;
    std::shared_ptr<FakeParameterDataSource> source = std::make_shared<FakeParameterDataSource>();
    // Members are built in declaration order, so the clock and source above must stay ahead of the
    // repository, and the repository ahead of the use case that takes it.
    std::shared_ptr<VehicleParameterRepositoryImpl> repository =
        std::make_shared<VehicleParameterRepositoryImpl>([this] { return source; }, 150ms, 30s, clock);
    WriteVehicleParameter write{repository};
    VehicleTarget target{1, 2, AutopilotKind::px4, {}};

    // The vehicle answers every write at once with `kept` (or as `ok` says).
    void answerWith(double kept, bool ok = true) {
        // The answer copies link, system and name from the write, because an answer that differs
        // in one of them is not taken as this write's. Calling answerWith again replaces the
        // handler for later writes.
        source->onWrite = [this, kept, ok](const FakeParameterDataSource::Write& w) {
            source->writeResults.add(ParamWriteModel{w.linkId, w.systemId, w.name, ok, kept});
        };
    }
    Result<double> written(const QString& name, double value, ParameterType type) {
        auto outcome = outcomeOf(write.call(WriteParameterParams{target, name, value, type}));
        // An escaped exception is rethrown so that it fails the test by itself; an expected
        // Failure travels inside the returned Result instead.
        if (outcome.error) std::rethrow_exception(outcome.error);
        return *outcome.value;
    }
};

TEST_F(ParameterWriteTest, TheKeptValueCountsWhenItMatchesTheSentOneByTheParametersType) {
    // As an int32, a kept 3.4 still matches the sent 3. The result carries the kept number, 3.4,
    // and not the one that was sent.
    answerWith(3.4);
    EXPECT_EQ(written(QStringLiteral("COM_ARM_WO_GPS"), 3, ParameterType::int32), 3.4);
    // 0.1 has no exact float, so a real32 parameter holds 0.10000000149011612. Comparing the two
    // as doubles would report a mismatch for a write that went well.
    const double nearest = static_cast<float>(0.1);
    answerWith(nearest);
    EXPECT_EQ(written(QStringLiteral("MC_ROLL_P"), 0.1, ParameterType::real32), nearest);
    ASSERT_EQ(source->writes.size(), 2u);
    EXPECT_EQ(source->writes[1].name, QStringLiteral("MC_ROLL_P"));
    EXPECT_EQ(source->writes[1].linkId, 1);
    EXPECT_EQ(source->writes[1].systemId, 2);
    EXPECT_EQ(source->writes[1].type, ParameterType::real32);
    EXPECT_FALSE(source->writeResults.hasListener());
}

TEST_F(ParameterWriteTest, AClampedValueIsAMismatchNamingBothNumbers) {
    // Near 1000 neighbouring floats are about 0.00006 apart, so a difference of 0.002 is real even
    // for a real32 parameter.
    answerWith(1000.002);
    const Result<double> result = written(QStringLiteral("NAME"), 1000, ParameterType::real32);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              Failure::parameterMismatch(QStringLiteral("NAME: sent 1000.0, autopilot kept 1000.002"),
                                         QStringLiteral("NAME"), 1000, 1000.002));
    answerWith(0);
    EXPECT_EQ(written(QStringLiteral("HALF"), 0.5, ParameterType::real32).error().message,
              QStringLiteral("HALF: sent 0.5, autopilot kept 0.0"));
}

TEST_F(ParameterWriteTest, UnconfirmedAndUnansweredWritesAreTimeouts) {
    // With `ok` false the kept value does not count: 5 differs from the sent 4, yet the failure is
    // a timeout and not a mismatch.
    answerWith(5, false);
    EXPECT_EQ(written(QStringLiteral("BAT1_N_CELLS"), 4, ParameterType::int32).error(),
              Failure::timeout(QStringLiteral("PARAM_SET BAT1_N_CELLS was not confirmed")));

    // Without a handler nothing answers the write, so the call stays pending until the clock ends
    // it.
    source->onWrite = nullptr;
    auto pending =
        settle(write.call(WriteParameterParams{target, QStringLiteral("NAME"), 1, ParameterType::real32}));
    // Answers for another vehicle, link or name are not this write's.
    source->writeResults.add(ParamWriteModel{1, 3, QStringLiteral("NAME"), true, 1});
    source->writeResults.add(ParamWriteModel{2, 2, QStringLiteral("NAME"), true, 1});
    source->writeResults.add(ParamWriteModel{1, 2, QStringLiteral("OTHER"), true, 1});
    // The limit is 15 seconds: still pending at 14999 ms, over at 15000 ms. Draining events before
    // the check gives a call that ended too early the chance to show it.
    clock.advance(14999ms);
    drainEvents();
    EXPECT_FALSE(pending.isReady());
    clock.advance(1ms);
    const auto outcome = QCoro::waitFor(std::move(pending));
    EXPECT_EQ(outcome.value->error(), Failure::timeout(QStringLiteral("no write result for NAME")));
    EXPECT_FALSE(source->writeResults.hasListener());
}

TEST_F(ParameterWriteTest, ASendThatThrowsIsItsMappedFailure) {
    // An exception from the send reaches the caller as a Failure with the same message, and the
    // listener must be gone although no answer ever came.
    source->writeError =
        std::make_exception_ptr(KestrixInvalidArgumentException(QStringLiteral("name too long")));
    EXPECT_EQ(written(QStringLiteral("A_VERY_LONG_NAME_X"), 1, ParameterType::real32).error(),
              Failure::invalidInput(QStringLiteral("name too long")));
    EXPECT_FALSE(source->writeResults.hasListener());
}

TEST(RoundTripNumberText, ShortestTextThatReadsBack) {
    // Whole numbers keep a ".0", and very small ones use an exponent. The float nearest to 0.1 is
    // a different double from 0.1, so it needs 17 digits to read back unchanged.
    const struct {
        double value;
        const char* text;
    } cases[] = {{1000, "1000.0"},
                 {1000.002, "1000.002"},
                 {0.5, "0.5"},
                 {0, "0.0"},
                 {-3, "-3.0"},
                 {0.1, "0.1"},
                 {static_cast<float>(0.1), "0.10000000149011612"},
                 {1e-7, "1e-07"},
                 {123456789.125, "123456789.125"}};
    for (const auto& c : cases)
        EXPECT_EQ(roundTripNumberText(c.value), QString::fromLatin1(c.text)) << c.text;
}

class IdentityTest : public ParameterWriteTest {
  protected:
    GetVehicleIdentity getIdentity{repository};

    // An empty firmware means the version is not known yet. Link, system and firmware are the
    // parts that decide whether a report answers a request.
    VehicleIdentityModel model(int linkId, int systemId, std::optional<QString> firmware) {
        VehicleIdentityModel m;
        m.linkId = linkId;
        m.identity.systemId = systemId;
        m.identity.autopilot = AutopilotKind::arduPilot;
        m.identity.vehicleType = 2;
        m.identity.firmwareVersion = std::move(firmware);
        return m;
    }
};

TEST_F(IdentityTest, AKnownVersionIsReturnedWithoutAskingTheVehicle) {
    source->known = model(1, 2, QStringLiteral("4.5.1"));
    const auto outcome = outcomeOf(getIdentity.call(target));
    EXPECT_EQ(*outcome.value, source->known.identity);
    EXPECT_TRUE(source->identityRequests.empty());
}

TEST_F(IdentityTest, AnUnknownVersionIsAskedForAndTheFirstMatchingAnswerCounts) {
    source->known = model(1, 2, std::nullopt);
    auto pending = settle(getIdentity.call(target));
    // Each request is recorded as link id, then system id.
    EXPECT_EQ(source->identityRequests, (std::vector<std::pair<int, int>>{{1, 2}}));
    source->identityReports.add(model(1, 2, std::nullopt));             // still without version
    source->identityReports.add(model(3, 2, QStringLiteral("9.9.9")));  // another link
    source->identityReports.add(model(1, 2, QStringLiteral("4.6.0rc")));
    const auto outcome = QCoro::waitFor(std::move(pending));
    EXPECT_EQ(outcome.value->value().firmwareVersion, QStringLiteral("4.6.0rc"));
    EXPECT_FALSE(source->identityReports.hasListener());
}

TEST_F(IdentityTest, WithoutAnAnswerInThreeSecondsTheIdentityAsKnownIsASuccess) {
    source->known = model(1, 2, std::nullopt);
    auto pending = settle(getIdentity.call(target));
    // Running out of time is not a failure here: the caller gets the known identity, whose
    // firmware version is still empty.
    clock.advance(3s);
    const auto outcome = QCoro::waitFor(std::move(pending));
    EXPECT_EQ(outcome.value->value(), source->known.identity);

    // An error while reading the known identity does become a Failure, and an invalid state maps
    // to the same invalidInput kind as an invalid argument does for writes.
    source->readError =
        std::make_exception_ptr(KestrixInvalidStateException(QStringLiteral("unknown vehicle 2")));
    EXPECT_EQ(outcomeOf(getIdentity.call(target)).value->error(),
              Failure::invalidInput(QStringLiteral("unknown vehicle 2")));
}

}  // namespace
}  // namespace kestrix
