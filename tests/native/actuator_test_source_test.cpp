// Actuator tests: the request record, its conversion from the motor-test command, the answer
// outcomes and the data source over a stand-in core, with its feature gate.
#include <gtest/gtest.h>

#include <chrono>

#include "core/kestrix_exception.h"
#include "event_loop.h"
#include "fake_core.h"
#include "native/actuator_test_ffi_data_source.h"
#include "native/mavlink_transport.h"

namespace kestrix {
namespace {

using namespace std::chrono_literals;
using test::FakeCore;

// Builds an answer from link 3, system 7, component 1. The braces zero every field that is not set
// below. The tests expect the 3 and the 7 back in the model.
KestrixCommandAck ackRecord(std::int32_t command, std::int32_t result) {
    KestrixCommandAck ack{};
    ack.request_id = 9;
    ack.vehicle = KestrixVehicleId{3, 7, 1, 0};
    ack.command = command;
    ack.result = result;
    ack.progress = 255;
    return ack;
}

TEST(ActuatorTestRecord, MotorThreeAtFifteenPercentForHalfASecondAndItsStop) {
    const ActuatorTestCommand run{ActuatorTestKind::motor, 3, 0.15, 500ms};
    KestrixActuatorTest record{};
    // The conversion changes units and width: 500 ms becomes 0.5 s, and the double 0.15 is
    // narrowed to float, which is why the checks use the float comparison.
    actuatorTestToNative(5, run).writeTo(record);
    EXPECT_EQ(record.request_id, 5u);
    EXPECT_EQ(record.kind, KESTRIX_ACTUATOR_MOTOR);
    EXPECT_EQ(record.index, 3);
    EXPECT_EQ(record.reserved, 0);
    EXPECT_FLOAT_EQ(record.value, 0.15f);
    EXPECT_FLOAT_EQ(record.duration_s, 0.5f);

    ActuatorTestCommand stop = run;
    // A duration of zero is enough to make the command a stop. The command still holds the value
    // 0.15, but the record gets 0 for both value and duration. The index is kept so that the stop
    // reaches the same motor.
    stop.duration = 0us;
    ASSERT_TRUE(stop.isStop());
    KestrixActuatorTest stopRecord{};
    actuatorTestToNative(6, stop).writeTo(stopRecord);
    EXPECT_EQ(stopRecord.index, 3);
    EXPECT_EQ(stopRecord.value, 0.0f);
    EXPECT_EQ(stopRecord.duration_s, 0.0f);

    // The kind is carried over too; a conversion that assumed a motor would pass all the checks
    // above.
    EXPECT_EQ(actuatorTestToNative(7, ActuatorTestCommand{ActuatorTestKind::servo, 2, 0.5, 1s}).kind,
              ActuatorKind::servo);
}

TEST(ActuatorTestRecord, BadIdsAndIndexesAreRefusedAndNothingIsWritten) {
    struct Case {
        std::uint64_t requestId;
        int index;
        QString message;
    };
    // Zero is refused as a request id, and indexes run from 1 to 65535. 65536 is the first that
    // does not fit in 16 bits; cut down to that width it would turn into 0.
    const Case cases[] = {
        {0, 1, QStringLiteral("requestId must be non-zero so the ACK can be correlated")},
        {1, 0, QStringLiteral("index is 1-based and must fit in 16 bits, got 0")},
        {1, 65536, QStringLiteral("index is 1-based and must fit in 16 bits, got 65536")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        KestrixActuatorTest record{};
        ActuatorTest test{c.requestId, ActuatorKind::motor, c.index, 0.2, 0.5};
        try {
            test.writeTo(record);
            // ADD_FAILURE rather than FAIL, so that the check of the untouched record and the
            // remaining cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const KestrixInvalidArgumentException& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        // The record is still all zeros, also in the cases where the id itself was good. All
        // checks therefore come before the first write, and a refused test leaves no half-filled
        // record.
        EXPECT_EQ(record.request_id, 0u);
        EXPECT_EQ(record.value, 0.0f);
    }
    KestrixActuatorTest highest{};
    // The highest index must come back as 65535 and not as a negative number, so the field has to
    // use the full unsigned 16-bit range.
    ActuatorTest{1, ActuatorKind::motor, 65535, 0, 0}.writeTo(highest);
    EXPECT_EQ(highest.index, 65535);
}

TEST(ActuatorTestAckModel, OutcomesOfTheResults) {
    // Nine results are folded into five outcomes. A temporary rejection counts as denied, and
    // progress, cancellation, timeout and unknown results all end up as other.
    const std::pair<std::int32_t, ActuatorTestOutcome> cases[] = {
        {KESTRIX_RESULT_ACCEPTED, ActuatorTestOutcome::accepted},
        {KESTRIX_RESULT_TEMPORARILY_REJECTED, ActuatorTestOutcome::denied},
        {KESTRIX_RESULT_DENIED, ActuatorTestOutcome::denied},
        {KESTRIX_RESULT_FAILED, ActuatorTestOutcome::failed},
        {KESTRIX_RESULT_UNSUPPORTED, ActuatorTestOutcome::unsupported},
        {KESTRIX_RESULT_IN_PROGRESS, ActuatorTestOutcome::other},
        {KESTRIX_RESULT_CANCELED, ActuatorTestOutcome::other},
        {KESTRIX_RESULT_TIMEOUT, ActuatorTestOutcome::other},
        {KESTRIX_RESULT_UNKNOWN, ActuatorTestOutcome::other},
    };
    for (const auto& [result, outcome] : cases) {
        SCOPED_TRACE(result);
        const auto model = ActuatorTestAckModel::fromNative(
            CommandAck::fromNative(ackRecord(KESTRIX_COMMAND_ACTUATOR_TEST, result)));
        ASSERT_TRUE(model.has_value());
        // The model keeps the link and the system and drops the component and the request id, so
        // an answer is matched to its vehicle and not to a single request.
        EXPECT_EQ(*model, (ActuatorTestAckModel{3, 7, outcome}));
    }
    // An answer to another command gives no model even though it was accepted. The acks() stream
    // can therefore be filtered by this conversion.
    EXPECT_FALSE(ActuatorTestAckModel::fromNative(
        CommandAck::fromNative(ackRecord(KESTRIX_COMMAND_ARM, KESTRIX_RESULT_ACCEPTED))));
}

class ActuatorTestSource : public ::testing::Test {
  protected:
    // Declared before the session because the session is created from it. The test keeps its own
    // pointer to the core to inspect the recorded calls and to fire callbacks.
    std::shared_ptr<FakeCore> core = std::make_shared<FakeCore>();
    std::shared_ptr<KestrixSession> session = MavlinkTransport::withApi(core).createSession();
};

TEST_F(ActuatorTestSource, IdsCountFromTwoToTheFortyAndTestsGoToComponentZero) {
    ActuatorTestFfiDataSource source(session);
    source.send(ActuatorTestCommand{ActuatorTestKind::motor, 3, 0.15, 500ms}, 2, 5);
    source.send(ActuatorTestCommand{ActuatorTestKind::motor, 3, 0.15, 0us}, 2, 5);
    ASSERT_EQ(core->actuatorTests.size(), 2u);
    // The first id is 2^40 + 1 = 1099511627777. The 64-bit type is needed for the shift, since
    // shifting a 32-bit int by 40 is undefined.
    EXPECT_EQ(core->actuatorTests[0].test.request_id, (std::uint64_t{1} << 40) + 1);
    EXPECT_EQ(core->actuatorTests[1].test.request_id, (std::uint64_t{1} << 40) + 2);
    // The fields are link 2, system 5, component 0 and the reserved zero: the caller gives the
    // first two and the source adds the component.
    const KestrixVehicleId& vehicle = core->actuatorTests[0].vehicle;
    EXPECT_EQ((std::array<int, 4>{vehicle.link, vehicle.system, vehicle.component, vehicle.reserved}),
              (std::array<int, 4>{2, 5, 0, 0}));

    // A refused index still used up its id; the core was not called.
    EXPECT_THROW(source.send(ActuatorTestCommand{ActuatorTestKind::motor, 0, 0.1, 500ms}, 2, 5),
                 KestrixInvalidArgumentException);
    source.send(ActuatorTestCommand{ActuatorTestKind::motor, 1, 0.1, 500ms}, 2, 5);
    ASSERT_EQ(core->actuatorTests.size(), 3u);
    // The first two sends took +1 and +2 and the refused one +3, so the third record to reach the
    // core carries +4. Ids rise but may have gaps.
    EXPECT_EQ(core->actuatorTests[2].test.request_id, (std::uint64_t{1} << 40) + 4);
}

TEST_F(ActuatorTestSource, CoreStatusesAndTheFeatureGateBecomeExceptions) {
    ActuatorTestFfiDataSource source(session);
    core->statuses["kestrix_actuator_test"] = KESTRIX_ERR_NOT_CONNECTED;
    core->errorTexts[core->handle] = "vehicle 5 on link 2 is not connected";
    try {
        source.send(ActuatorTestCommand{ActuatorTestKind::motor, 1, 0.1, 500ms}, 2, 5);
        ADD_FAILURE() << "no exception";
    } catch (const KestrixNotConnectedException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("vehicle 5 on link 2 is not connected"));
    }

    auto older = std::make_shared<FakeCore>(0x0000000B);  // 0.11: before actuator tests
    ActuatorTestFfiDataSource oldSource(MavlinkTransport::withApi(older).createSession());
    // Creating the source over an old core succeeds; the refusal comes with the first send.
    EXPECT_THROW(oldSource.send(ActuatorTestCommand{ActuatorTestKind::motor, 1, 0.1, 500ms}, 0, 1),
                 KestrixUnsupportedException);
    // The version is checked before the call, so the old core does not see a function it lacks.
    EXPECT_TRUE(older->actuatorTests.empty());
}

TEST_F(ActuatorTestSource, AcksKeepOnlyActuatorTests) {
    ActuatorTestFfiDataSource source(session);
    std::vector<ActuatorTestAckModel> acks;
    const Subscription s = source.acks().listen([&](const ActuatorTestAckModel& a) { acks.push_back(a); });
    for (const auto& [command, result] : {std::pair{KESTRIX_COMMAND_ARM, KESTRIX_RESULT_ACCEPTED},
                                          std::pair{KESTRIX_COMMAND_ACTUATOR_TEST, KESTRIX_RESULT_DENIED},
                                          std::pair{KESTRIX_COMMAND_AUTOTUNE, KESTRIX_RESULT_ACCEPTED}}) {
        // Each record comes from the core's own allocator because the receiving side gives it back
        // to the core after reading.
        auto* record = core->newRecord<KestrixCommandAck>();
        *record = ackRecord(command, result);
        core->commandAck(core->handle, record, nullptr);
    }
    // The callbacks queue their records. Until the event loop has run, the list is still empty.
    test::drainEvents();
    EXPECT_EQ(acks, (std::vector<ActuatorTestAckModel>{{3, 7, ActuatorTestOutcome::denied}}));
}

}  // namespace
}  // namespace kestrix
