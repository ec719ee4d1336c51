// Calibration events and the progress the setup screens get from them, factory-reset and
// maintenance acknowledgements, and the calibration and maintenance data sources over a
// stand-in core.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/kestrix_exception.h"
#include "event_loop.h"
#include "fake_core.h"
#include "native/calibration_models.h"
#include "native/mavlink_transport.h"
#include "native/sensor_calibration_ffi_data_source.h"
#include "native/vehicle_maintenance_ffi_data_source.h"

namespace kestrix {
namespace {

using test::FakeCore;

// A running accelerometer event in which nothing optional is reported. Tests change only the
// fields they are about. Zero would be a finite reading for fitness, interference and current, so
// those are set to NaN.
KestrixCalibrationEvent eventRecord() {
    KestrixCalibrationEvent r{};
    r.request_id = 9;
    // Link 1 and system 4 are the ids progressOf expects, so a test that changes them here must
    // change them there too.
    r.vehicle = KestrixVehicleId{1, 4, 1, 0};
    r.kind = KESTRIX_CALIBRATION_ACCEL;
    r.state = KESTRIX_CALIBRATION_RUNNING;
    r.failure = KESTRIX_CALIBRATION_FAILURE_NONE;
    r.command_result = 255;
    r.progress = 255;
    r.severity = 255;
    r.compass_progress[0] = r.compass_progress[1] = r.compass_progress[2] = 255;
    r.compass_fitness[0] = r.compass_fitness[1] = r.compass_fitness[2] = NAN;
    r.compass_mot_interference_pct = NAN;
    r.compass_mot_current_a = NAN;
    return r;
}

// Takes the record through both conversions, first to the event and then to the progress model,
// and checks the vehicle ids on the way. An empty result means that no model was made, so callers
// assert on it before they read the fields.
std::optional<CalibrationProgress> progressOf(const KestrixCalibrationEvent& record) {
    const auto model = CalibrationProgressModel::fromNative(CalibrationEvent::fromNative(record));
    if (!model) return std::nullopt;
    EXPECT_EQ(model->linkId, 1);
    EXPECT_EQ(model->systemId, 4);
    return model->progress;
}

TEST(CalibrationProgressModel, WaitingEventGivesSidesAndTheCurrentOne) {
    auto r = eventRecord();
    r.state = KESTRIX_CALIBRATION_WAITING;
    // Asked and completed sides are bit masks that become sets, while the current side is a single
    // value.
    r.sides_asked = KESTRIX_SIDE_DOWN | KESTRIX_SIDE_UP;
    r.sides_done = KESTRIX_SIDE_DOWN;
    r.current_side = KESTRIX_SIDE_UP;
    r.progress = 50;
    const auto p = progressOf(r);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->requestId, 9u);
    EXPECT_EQ(p->type, CalibrationType::accel);
    EXPECT_EQ(p->phase, CalibrationPhase::waitingForSide);
    EXPECT_EQ(p->sidesAsked, (std::set<VehicleSide>{VehicleSide::down, VehicleSide::up}));
    EXPECT_EQ(p->sidesCompleted, (std::set<VehicleSide>{VehicleSide::down}));
    EXPECT_EQ(p->currentSide, VehicleSide::up);
    EXPECT_EQ(p->progress, 50);
    EXPECT_FALSE(p->isFinal());
    EXPECT_FALSE(p->message);
    EXPECT_FALSE(p->interference);
    // No compass bit is set in the zeroed record, so the list stays empty although each compass
    // progress is 255.
    EXPECT_TRUE(p->compasses.empty());
}

TEST(CalibrationProgressModel, RejectionComesFromTheStartResultOnlyWhenRejected) {
    struct Case {
        std::int32_t failure;
        std::int32_t result;
        CalibrationFailureReason reason;
        std::optional<CalibrationRejection> rejection;
    };
    // The command result is only looked at when the failure is "rejected". A result that explains
    // no rejection, such as 255 or even ACCEPTED, becomes `other`. A timeout drops the DENIED
    // beside it, and the unknown failure 99 gives reason `none` while the phase still says failed.
    const Case cases[] = {
        {KESTRIX_CALIBRATION_FAILURE_REJECTED, 255, CalibrationFailureReason::rejected,
         CalibrationRejection::other},
        {KESTRIX_CALIBRATION_FAILURE_REJECTED, KESTRIX_RESULT_DENIED, CalibrationFailureReason::rejected,
         CalibrationRejection::denied},
        {KESTRIX_CALIBRATION_FAILURE_REJECTED, KESTRIX_RESULT_TEMPORARILY_REJECTED,
         CalibrationFailureReason::rejected, CalibrationRejection::temporarilyRejected},
        {KESTRIX_CALIBRATION_FAILURE_REJECTED, KESTRIX_RESULT_ACCEPTED, CalibrationFailureReason::rejected,
         CalibrationRejection::other},
        {KESTRIX_CALIBRATION_FAILURE_TIMEOUT, KESTRIX_RESULT_DENIED, CalibrationFailureReason::timeout,
         std::nullopt},
        {KESTRIX_CALIBRATION_FAILURE_LINK_LOST, 255, CalibrationFailureReason::linkLost, std::nullopt},
        {99, 255, CalibrationFailureReason::none, std::nullopt},
    };
    for (const Case& c : cases) {
        // Joins both inputs into one number for the failure output: failure 99 with result 255
        // shows as 99255.
        SCOPED_TRACE(c.failure * 1000 + c.result);
        auto r = eventRecord();
        r.state = KESTRIX_CALIBRATION_FAILED;
        r.failure = c.failure;
        r.command_result = c.result;
        const auto p = progressOf(r);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->phase, CalibrationPhase::failed);
        EXPECT_TRUE(p->isFinal());
        EXPECT_EQ(p->failureReason, c.reason);
        EXPECT_EQ(p->rejection, c.rejection);
    }
}

TEST(CalibrationProgressModel, CompassesAreNumberedFromOneAndMessagesGetASeverity) {
    auto r = eventRecord();
    r.kind = KESTRIX_CALIBRATION_COMPASS;
    // Bits 0 and 2 are compasses 1 and 3. Only bit 2 is complete, so compass 1 must come out
    // unfinished.
    r.compasses_reported = 0b101;
    r.compasses_complete = 0b100;
    r.compass_progress[0] = 40;
    r.compass_progress[2] = 100;
    r.compass_fitness[2] = 7.5f;
    r.compass_progress[1] = 77;  // not reported: left out
    std::strcpy(r.message, "Place vehicle level and press any key.");
    auto p = progressOf(r);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->compasses.size(), 2u);
    // The fitness of compass 1 is still NaN from eventRecord and therefore comes out empty.
    EXPECT_EQ(p->compasses[0], (CompassCalibrationProgress{1, 40, false, std::nullopt}));
    // The second entry is compass 3: the number follows the bit position, not the place in the
    // list.
    EXPECT_EQ(p->compasses[1], (CompassCalibrationProgress{3, 100, true, 7.5}));
    // The record's severity is still 255 here, and the message gets 6 in its place.
    EXPECT_EQ(p->message, (CalibrationMessage{QStringLiteral("Place vehicle level and press any key."), 6}));

    // The record is reused, so the message text stays and this time a given severity has to come
    // through unchanged.
    r.severity = 2;
    r.kind = KESTRIX_CALIBRATION_COMPASS_MOT;
    r.compass_mot_interference_pct = 31;
    r.compass_mot_current_a = 12.5f;
    p = progressOf(r);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->type, CalibrationType::compassMot);
    EXPECT_EQ(p->message->severity, 2);
    // 31 and 12.5 are exact in both float and double, so plain equality works after the widening.
    EXPECT_EQ(p->interference, 31.0);
    EXPECT_EQ(p->current, 12.5);
}

TEST(CalibrationProgressModel, UnknownKindOrStateGivesNothing) {
    auto r = eventRecord();
    // A kind without a counterpart must give no progress at all, not some default type.
    r.kind = 8;
    EXPECT_FALSE(progressOf(r));
    // Starts from a fresh record, as the bad kind would otherwise give an empty result by itself
    // and hide the state check.
    r = eventRecord();
    r.state = 6;
    EXPECT_FALSE(progressOf(r));
    // The state is signed, so a value below the range needs its own check besides the one above
    // it.
    r.state = -1;
    EXPECT_FALSE(progressOf(r));
}

TEST(CalibrationRequest, AZeroIdIsRefusedAndNothingWritten) {
    KestrixCalibrationRequest record{};
    try {
        // The id has to be checked before any field is written; the zero kind below shows that the
        // record stayed untouched.
        CalibrationRequest{0, CalibrationKind::level}.writeTo(record);
        FAIL();
    } catch (const KestrixInvalidArgumentException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("requestId must be non-zero so the events can be correlated"));
    }
    EXPECT_EQ(record.kind, 0u);
    CalibrationRequest{5, CalibrationKind::compassMot}.writeTo(record);
    EXPECT_EQ(record.request_id, 5u);
    // A successful write fills in both fields; compassMot has the native value 7.
    EXPECT_EQ(record.kind, 7u);
}

// Builds an answer with fixed ids: request 42 from link 0, system 3, component 1. The expected
// models below repeat the 42 and, for factory resets, the 3.
CommandAck ackOf(CommandType type, CommandResult result) {
    CommandAck ack;
    ack.requestId = 42;
    ack.vehicle = VehicleId{0, 3, 1};
    ack.command = type;
    ack.result = result;
    return ack;
}

TEST(MaintenanceAcks, FinalAnswersOfMaintenanceCommandsOnly) {
    struct Case {
        std::optional<CommandType> type;
        CommandResult result;
        std::optional<MaintenanceAck> expected;
    };
    // "Unsupported" counts as success for RC calibration but as failure for a reboot. An answer in
    // progress is not final and gives nothing, and neither does a command of another kind or an
    // answer without a command.
    const Case cases[] = {
        {CommandType::rcCalibration, CommandResult::unsupported, MaintenanceAck{42, true, "unsupported"}},
        {CommandType::reboot, CommandResult::unsupported, MaintenanceAck{42, false, "unsupported"}},
        {CommandType::paramResetDefaults, CommandResult::accepted, MaintenanceAck{42, true, "accepted"}},
        {CommandType::reboot, CommandResult::timeout, MaintenanceAck{42, false, "timeout"}},
        {CommandType::reboot, CommandResult::inProgress, std::nullopt},
        {CommandType::rcCalibration, CommandResult::inProgress, std::nullopt},
        {CommandType::sensorFactoryReset, CommandResult::accepted, std::nullopt},
        {std::nullopt, CommandResult::accepted, std::nullopt},
    };
    for (const Case& c : cases) {
        // ackOf takes a plain command type, so `arm` is only a filler that the next line replaces,
        // possibly with no command at all.
        CommandAck ack = ackOf(CommandType::arm, c.result);
        ack.command = c.type;
        EXPECT_EQ(maintenanceAckFromNative(ack), c.expected);
    }
}

TEST(FactoryResetAcks, OnlyFactoryResetsAndInProgressPassesUnaccepted) {
    EXPECT_EQ(FactoryResetAckModel::fromNative(
                  ackOf(CommandType::sensorFactoryReset, CommandResult::temporarilyRejected)),
              (FactoryResetAckModel{42, 3, false, "temporarilyRejected"}));
    // Here an in-progress answer is passed on as not accepted, whereas maintenanceAckFromNative
    // drops it.
    EXPECT_EQ(
        FactoryResetAckModel::fromNative(ackOf(CommandType::sensorFactoryReset, CommandResult::inProgress)),
        (FactoryResetAckModel{42, 3, false, "inProgress"}));
    EXPECT_EQ(
        FactoryResetAckModel::fromNative(ackOf(CommandType::sensorFactoryReset, CommandResult::accepted)),
        (FactoryResetAckModel{42, 3, true, "accepted"}));
    EXPECT_FALSE(FactoryResetAckModel::fromNative(ackOf(CommandType::reboot, CommandResult::accepted)));
}

class CalibrationSources : public ::testing::Test {
  protected:
    // Must stay above `session`: members are initialised in the order of declaration, and the
    // session is made from this core.
    std::shared_ptr<FakeCore> core = std::make_shared<FakeCore>();
    std::shared_ptr<KestrixSession> session = MavlinkTransport::withApi(core).createSession();
};

TEST_F(CalibrationSources, CalibrationAndFactoryResetShareOneCounterFromTwoToThe41) {
    SensorCalibrationFfiDataSource source(session);
    // Both callbacks are installed by the constructor, before anyone listens or starts a
    // calibration.
    EXPECT_EQ(core->count("kestrix_calibration_set_callback set"), 1);
    EXPECT_EQ(core->count("kestrix_status_text_set_callback set"), 1);
    // This stand-in core has no calibration start: the id is taken all the same.
    EXPECT_ANY_THROW(source.start(1, 4, CalibrationType::gyro));
    // The failed start used up 2^41 + 1, so the reset gets 2^41 + 2, which is 2199023255554. With
    // separate counters this would be + 1.
    EXPECT_EQ(source.sendFactoryReset(1, 4), (std::uint64_t{1} << 41) + 2);
    ASSERT_EQ(core->commands.size(), 1u);
    const auto& sent = core->commands[0];
    EXPECT_EQ(sent.command.command, static_cast<std::uint32_t>(KESTRIX_COMMAND_SENSOR_FACTORY_RESET));
    EXPECT_EQ(sent.command.param1, 0.0);
    EXPECT_EQ(sent.vehicle.link, 1);
    EXPECT_EQ(sent.vehicle.system, 4);
    // The caller names only link and system, and the component goes out as 0.
    EXPECT_EQ(sent.vehicle.component, 0);
}

TEST_F(CalibrationSources, UpdatesLeaveOutEventsNotUnderstoodAndFreeEveryRecord) {
    SensorCalibrationFfiDataSource source(session);
    std::vector<CalibrationProgressModel> seen;
    const Subscription s =
        source.updates().listen([&](const CalibrationProgressModel& m) { seen.push_back(m); });
    auto* good = core->newRecord<KestrixCalibrationEvent>();
    *good = eventRecord();
    auto* odd = core->newRecord<KestrixCalibrationEvent>();
    *odd = eventRecord();
    // 42 is no known state, so this event has no progress model.
    odd->state = 42;
    // The event that is not understood goes first, to show that it does not hold up the good one
    // behind it.
    core->calibration(core->handle, odd, nullptr);
    core->calibration(core->handle, good, nullptr);
    // The pending events have to run before the received updates are checked.
    test::drainEvents();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].progress.phase, CalibrationPhase::running);
    EXPECT_EQ(core->releasesOf(good), 1);
    // The dropped event must be released too, and just once: no release would leak the record, a
    // second would free it twice.
    EXPECT_EQ(core->releasesOf(odd), 1);
}

TEST_F(CalibrationSources, ACoreWithoutCalibrationRefusesTheSource) {
    // The minor version sits in the low byte: 0x0C is 12.
    auto older = std::make_shared<FakeCore>(0x0000000C);  // 0.12
    auto oldSession = MavlinkTransport::withApi(older).createSession();
    // The constructor itself refuses. The maintenance source differs: it can be built on an older
    // core and refuses only when a command is sent.
    EXPECT_THROW(SensorCalibrationFfiDataSource{oldSession}, KestrixUnsupportedException);
}

TEST_F(CalibrationSources, MaintenanceCommandsFromTwoToThe43WithTheirParameters) {
    VehicleMaintenanceFfiDataSource source(session);
    // 2^43 is 8796093022208, far above the 2^41 where calibration ids begin, so that counter would
    // need over six trillion ids to get here.
    const std::uint64_t base = std::uint64_t{1} << 43;
    EXPECT_EQ(source.send(MaintenanceCommand::reboot, 2, 5), base + 1);
    EXPECT_EQ(source.send(MaintenanceCommand::resetParameters, 2, 5), base + 2);
    EXPECT_EQ(source.send(MaintenanceCommand::rcCalibrationStart, 2, 5), base + 3);
    EXPECT_EQ(source.send(MaintenanceCommand::rcCalibrationEnd, 2, 5), base + 4);
    ASSERT_EQ(core->commands.size(), 4u);
    // Start and end of RC calibration are the same command and differ only in the first parameter,
    // 1 for start and 0 for end.
    const std::pair<KestrixCommandType, double> expected[] = {{KESTRIX_COMMAND_REBOOT, 0},
                                                              {KESTRIX_COMMAND_PARAM_RESET_DEFAULTS, 0},
                                                              {KESTRIX_COMMAND_RC_CALIBRATION, 1},
                                                              {KESTRIX_COMMAND_RC_CALIBRATION, 0}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(core->commands[i].command.command, static_cast<std::uint32_t>(expected[i].first));
        EXPECT_EQ(core->commands[i].command.param1, expected[i].second);
        EXPECT_EQ(core->commands[i].command.param2, 0.0);
    }

    std::vector<MaintenanceAck> acks;
    const Subscription s = source.acks().listen([&](const MaintenanceAck& a) { acks.push_back(a); });
    // Both answers carry the id of the reboot sent first. Only the result sets them apart, so the
    // source has to drop this one because it is not final.
    auto* progress = core->newRecord<KestrixCommandAck>();
    *progress = KestrixCommandAck{
        base + 1, KestrixVehicleId{2, 5, 1, 0}, KESTRIX_COMMAND_REBOOT, KESTRIX_RESULT_IN_PROGRESS, 10, {}};
    auto* done = core->newRecord<KestrixCommandAck>();
    *done = KestrixCommandAck{
        base + 1, KestrixVehicleId{2, 5, 1, 0}, KESTRIX_COMMAND_REBOOT, KESTRIX_RESULT_ACCEPTED, 255, {}};
    core->commandAck(core->handle, progress, nullptr);
    core->commandAck(core->handle, done, nullptr);
    test::drainEvents();
    // Just the final answer arrives; the progress report before it must not look like the end of
    // the command.
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0], (MaintenanceAck{base + 1, true, "accepted"}));
}

TEST_F(CalibrationSources, MaintenanceFeatureGatesRefuseAfterTakingTheId) {
    // The source is built without complaint on this core, and the refusals come from `send`.
    auto older = std::make_shared<FakeCore>(0x0000000F);  // 0.15: neither gate open
    VehicleMaintenanceFfiDataSource source(MavlinkTransport::withApi(older).createSession());
    EXPECT_THROW(source.send(MaintenanceCommand::reboot, 0, 1), KestrixUnsupportedException);
    EXPECT_THROW(source.send(MaintenanceCommand::rcCalibrationStart, 0, 1), KestrixUnsupportedException);
    // The refusal comes before the core is called, so no command may be recorded.
    EXPECT_TRUE(older->commands.empty());
    // 0x12 is 18 in the low byte. One gate is open and the other closed, which shows that the two
    // are checked separately.
    auto newer = std::make_shared<FakeCore>(0x00000012);  // 0.18: maintenance but no RC calibration flag
    VehicleMaintenanceFfiDataSource second(MavlinkTransport::withApi(newer).createSession());
    EXPECT_THROW(second.send(MaintenanceCommand::rcCalibrationEnd, 0, 1), KestrixUnsupportedException);
    // The refused RC calibration took + 1, so the reboot gets + 2. The two ids taken by the first
    // source do not count here.
    EXPECT_EQ(second.send(MaintenanceCommand::reboot, 0, 1), (std::uint64_t{1} << 43) + 2);
}

}  // namespace
}  // namespace kestrix
