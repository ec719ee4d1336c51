/*
 * Checks the configuration bloc through its events, its state and the writes recorded by a fake
 * repository. The fixture starts the bloc and delivers a snapshot, so its tests begin in the ready
 * state. Edits collect as pending changes until an apply sends them one at a time, with `answer`
 * playing the vehicle's echo and `reject` a failed write; immediate and tuning writes go out
 * without an apply. Events are pumped before the checks that depend on them.
 */
#include <gtest/gtest.h>

#include "fake_vehicle_parameters.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix {
namespace {

using test::pump;

const QString A = QStringLiteral("COM_LOW_BAT_ACT");
const QString B = QStringLiteral("GF_ACTION");
const QString C = QStringLiteral("RTL_RETURN_ALT");
const QString GAIN = QStringLiteral("MC_ROLLRATE_K");
const QString ARDU_GAIN = QStringLiteral("ATC_RAT_RLL_P");

// Five values but only four types: UNTYPED has none, so a test can ask for a write whose storage
// type is unknown. The received and total counts of 5 match the five values.
ParameterSet vehicleParams(ParameterSyncStatus status = ParameterSyncStatus::complete) {
    ParameterValues values{{A, 0}, {B, 1}, {C, 30}, {GAIN, 1.0}, {QStringLiteral("UNTYPED"), 2}};
    QHash<QString, ParameterType> types{{A, ParameterType::int32},
                                        {B, ParameterType::int32},
                                        {C, ParameterType::real32},
                                        {GAIN, ParameterType::real32}};
    return ParameterSet(values, types, 5, 5, status);
}

class VehicleConfigBlocTest : public ::testing::Test {
  protected:
    // The start event is pumped before the snapshot is added, so the download is under way when
    // the values arrive. The second pump brings the bloc to ready.
    void SetUp() override {
        repo = std::make_shared<test::FakeVehicleParameters>();
        repo->identity.systemId = 1;
        repo->identity.vehicleType = 2;
        VehicleTarget target{1, 1, AutopilotKind::px4, {}};
        bloc = std::make_unique<VehicleConfigBloc>(target, false, std::make_shared<SyncVehicleParameters>(repo),
                                                   std::make_shared<GetVehicleIdentity>(repo),
                                                   std::make_shared<WriteVehicleParameter>(repo));
        bloc->add(VehicleConfigStarted{});
        pump();
        repo->snapshots.add(vehicleParams());
        pump();
    }
    void edit(const QString& name, double value) {
        bloc->add(VehicleConfigParameterEdited{name, value});
        pump();
    }
    const VehicleConfigState& state() const { return bloc->state(); }
    // Lists the names as `pending` iterates them, so comparing the result checks the order of the
    // edits and not only which names are there.
    QStringList pendingNames() const {
        QStringList names;
        for (const auto& [name, value] : state().pending) names << name;
        return names;
    }

    std::shared_ptr<test::FakeVehicleParameters> repo;
    std::unique_ptr<VehicleConfigBloc> bloc;
};

TEST_F(VehicleConfigBlocTest, DownloadsParametersAndIdentity) {
    EXPECT_EQ(state().status, VehicleConfigStatus::ready);
    EXPECT_EQ(state().params[C], 30);
    ASSERT_TRUE(state().identity);
    EXPECT_EQ(state().identity->vehicleType, 2);
    EXPECT_TRUE(state().canEdit());
}

TEST_F(VehicleConfigBlocTest, EditsKeepEditOrderAndVanishWhenSetBack) {
    edit(A, 2);
    edit(B, 3);
    edit(C, 50);
    EXPECT_EQ(pendingNames(), (QStringList{A, B, C}));
    // A new value for a name that is already pending replaces the old one in place: A goes from 2
    // to 1 and stays first.
    edit(A, 1);
    EXPECT_EQ(pendingNames(), (QStringList{A, B, C}));
    EXPECT_EQ(fieldMark(state(), A), FieldMark::pending);

    edit(C, 30.00001);  // the vehicle's value within tolerance
    EXPECT_EQ(pendingNames(), (QStringList{A, B}));
    EXPECT_EQ(fieldMark(state(), C), FieldMark::none);
    // Setting A back to the vehicle's 0 removes it, and 4 then adds it as a new entry, so it now
    // comes after B.
    edit(A, 0);
    edit(A, 4);
    EXPECT_EQ(pendingNames(), (QStringList{B, A}));

    // A name the vehicle did not report is ignored, since there is no value to compare it with.
    edit(QStringLiteral("NOT_REPORTED"), 1);
    EXPECT_EQ(pendingNames(), (QStringList{B, A}));

    const auto changes = state().changes();
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[0], (ParameterChange{B, 1.0, 3.0, false}));
}

TEST_F(VehicleConfigBlocTest, GatesRefuseEdits) {
    bloc->add(VehicleConfigArmedChanged{true});
    pump();
    edit(A, 2);
    EXPECT_TRUE(state().pending.isEmpty());
    bloc->add(VehicleConfigArmedChanged{false});
    // Sent together with the disarm, so that at the next edit the running calibration is the only
    // thing left to refuse it.
    bloc->add(VehicleConfigCalibrationChanged{true});
    pump();
    edit(A, 2);
    EXPECT_TRUE(state().pending.isEmpty());
}

TEST_F(VehicleConfigBlocTest, AppliesInOrderEachAfterThePreviousEcho) {
    // Declares B as a parameter that needs a reboot. B is the second edit, hence the flag on
    // `changes()[1]`.
    bloc->add(VehicleConfigRebootParamsKnown{{B}});
    edit(A, 2);
    edit(B, 3);
    edit(C, 50);
    EXPECT_TRUE(state().changes()[1].reboot);

    // An apply sends only its first write and then waits for the echo. Until the walk ends,
    // `canEdit()` is false.
    bloc->add(VehicleConfigEditsApplied{});
    pump();
    EXPECT_TRUE(state().applying);
    EXPECT_FALSE(state().canEdit());
    ASSERT_EQ(repo->writes.size(), 1u);
    EXPECT_EQ(repo->writes[0].name, A);
    EXPECT_EQ(repo->writes[0].type, ParameterType::int32);
    EXPECT_EQ(fieldMark(state(), A), FieldMark::writing);

    bloc->add(VehicleConfigEditsApplied{});  // dropped while one runs
    pump();
    EXPECT_EQ(repo->writes.size(), 1u);

    // The echo does three things: it stores 2 for A, takes A out of the pending changes and
    // releases the write of B. A needs no reboot, so the reboot flag stays off until B's echo has
    // come.
    repo->answer(2);
    ASSERT_EQ(repo->writes.size(), 2u);
    EXPECT_EQ(repo->writes[1].name, B);
    EXPECT_EQ(state().pending.size(), 2);
    EXPECT_EQ(state().params[A], 2);
    EXPECT_FALSE(state().rebootPending);

    repo->answer(3);
    EXPECT_TRUE(state().rebootPending);
    ASSERT_EQ(repo->writes.size(), 3u);
    // The echo is not exactly the 50 that was sent, but close enough to count as success. The
    // state then keeps the echoed value, not the sent one.
    repo->answer(50.0000001);
    EXPECT_FALSE(state().applying);
    EXPECT_TRUE(state().pending.isEmpty());
    EXPECT_EQ(state().params[C], 50.0000001);
    EXPECT_EQ(state().previousValue(C), 30);
    EXPECT_EQ(fieldMark(state(), C), FieldMark::none);

    // The refreshed set carries the starting values again, yet the reboot flag and the history of
    // C survive it. Only the reboot event clears the flag.
    bloc->add(VehicleConfigRefreshRequested{});
    pump();
    repo->snapshots.add(vehicleParams());
    pump();
    EXPECT_TRUE(state().rebootPending);
    EXPECT_EQ(state().previousValue(C), 30);
    bloc->add(VehicleConfigRebooted{});
    pump();
    EXPECT_FALSE(state().rebootPending);
}

TEST_F(VehicleConfigBlocTest, AFailedWriteStopsTheWalk) {
    edit(A, 2);
    edit(B, 3);
    edit(C, 50);
    bloc->add(VehicleConfigEditsApplied{});
    pump();
    repo->answer(2);
    // The vehicle kept 5 where 3 was sent. The walk ends there: C is never written and stays
    // plainly pending, B is marked failed, and the stored value of B remains 1, not the 5 named in
    // the failure.
    const Failure kept = Failure::parameterMismatch(QStringLiteral("GF_ACTION: sent 3.0, autopilot kept 5.0"), B, 3, 5);
    repo->reject(kept);
    EXPECT_EQ(repo->writes.size(), 2u);
    EXPECT_FALSE(state().applying);
    EXPECT_EQ(state().writeFailure, kept);
    EXPECT_EQ(pendingNames(), (QStringList{B, C}));
    EXPECT_EQ(fieldMark(state(), B), FieldMark::failed);
    EXPECT_EQ(fieldMark(state(), C), FieldMark::pending);
    EXPECT_EQ(state().params[B], 1);

    // Discarding also clears the failure, so the failed mark on B does not outlive the edit it
    // belonged to.
    bloc->add(VehicleConfigEditsDiscarded{});
    pump();
    EXPECT_EQ(fieldMark(state(), B), FieldMark::none);
    EXPECT_FALSE(state().writeFailure);
}

TEST_F(VehicleConfigBlocTest, ArmingStopsTheApplyBeforeTheNextWrite) {
    edit(A, 2);
    edit(B, 3);
    edit(C, 50);
    bloc->add(VehicleConfigEditsApplied{});
    pump();
    bloc->add(VehicleConfigArmedChanged{true});
    pump();
    // The write already on its way is still completed, so A takes 2 and leaves the pending
    // changes. The armed state then stops the walk before B is sent, which is why B is marked
    // pending and not failed.
    repo->answer(2);
    EXPECT_EQ(repo->writes.size(), 1u);
    EXPECT_FALSE(state().applying);
    EXPECT_EQ(state().params[A], 2);
    ASSERT_TRUE(state().writeFailure);
    EXPECT_EQ(state().writeFailure->message, QStringLiteral("vehicle armed while applying"));
    EXPECT_EQ(pendingNames(), (QStringList{B, C}));
    EXPECT_EQ(fieldMark(state(), B), FieldMark::pending);
}

TEST_F(VehicleConfigBlocTest, UndoWalksBackThroughTheHistory) {
    edit(C, 12);
    bloc->add(VehicleConfigEditsApplied{});
    pump();
    repo->answer(12);
    // The history holds the value that was replaced, 30, not the new 12.
    EXPECT_EQ(state().writeHistory.value(C), (QList<double>{30}));

    // An undo only puts the previous value among the pending changes. It needs its own apply to
    // reach the vehicle.
    bloc->add(VehicleConfigParameterUndoRequested{C});
    pump();
    EXPECT_EQ(state().pending.value(C), 30);
    EXPECT_TRUE(state().undoing.contains(C));
    bloc->add(VehicleConfigEditsApplied{});
    pump();
    repo->answer(30);
    // The echo of an undo uses up the history entry and does not record 12 as a new one; otherwise
    // repeated undos would swing between 12 and 30.
    EXPECT_FALSE(state().previousValue(C));
    EXPECT_FALSE(state().undoing.contains(C));

    bloc->add(VehicleConfigParameterUndoRequested{A});  // no history
    pump();
    EXPECT_TRUE(state().pending.isEmpty());
}

TEST_F(VehicleConfigBlocTest, ImmediateWrites) {
    // Without a known type the write is refused before it reaches the repository, but it still
    // leaves a failed status and a reason.
    bloc->add(VehicleConfigParameterWriteRequested{QStringLiteral("UNTYPED"), 3});
    pump();
    EXPECT_TRUE(repo->writes.empty());
    EXPECT_EQ(state().writes.value(QStringLiteral("UNTYPED")), ParameterWriteStatus::failed);
    EXPECT_EQ(state().writeFailure->message, QStringLiteral("unknown storage type of UNTYPED"));

    // A has a pending edit of 2 when the immediate write of 4 is sent. After the echo that edit is
    // gone, although its value was a different one.
    edit(A, 2);
    bloc->add(VehicleConfigParameterWriteRequested{A, 4});
    pump();
    bloc->add(VehicleConfigParameterWriteRequested{A, 5});  // still sending
    pump();
    ASSERT_EQ(repo->writes.size(), 1u);
    EXPECT_FALSE(state().applying);
    repo->answer(4);
    EXPECT_EQ(state().params[A], 4);
    EXPECT_FALSE(state().pending.contains(A));
}

TEST_F(VehicleConfigBlocTest, TuningWritesNeedTheUnlockAndTheRange) {
    bloc->add(VehicleConfigTuningWriteRequested{GAIN, 1.2});
    pump();
    EXPECT_TRUE(repo->writes.empty());

    bloc->add(VehicleConfigSectionSelected{VehicleConfigSection::pidTuning, std::nullopt, std::nullopt});
    bloc->add(VehicleConfigTuningUnlockChanged{true});
    pump();
    EXPECT_TRUE(state().canTune());
    // This vehicle does not report the gain, so the request leads to no write.
    bloc->add(VehicleConfigTuningWriteRequested{ARDU_GAIN, 0.2});
    bloc->add(VehicleConfigTuningWriteRequested{GAIN, 1.0});  // equal: nothing at all
    pump();
    EXPECT_TRUE(repo->writes.empty());
    EXPECT_FALSE(state().writes.contains(GAIN));

    bloc->add(VehicleConfigTuningWriteRequested{GAIN, 1.2});
    pump();
    repo->answer(1.2);
    EXPECT_EQ(state().writeHistory.value(GAIN), (QList<double>{1.0}));
    // 1.0 is the value the history holds for this gain, so writing it counts as a step back: the
    // entry is removed and 1.2 is not added.
    bloc->add(VehicleConfigTuningWriteRequested{GAIN, 1.0});
    pump();
    repo->answer(1.0);
    EXPECT_FALSE(state().writeHistory.contains(GAIN));

    // 9 is refused by the range check, so the count stays at the two earlier writes and only the
    // failure is recorded.
    bloc->add(VehicleConfigTuningWriteRequested{GAIN, 9});
    pump();
    EXPECT_EQ(repo->writes.size(), 2u);
    EXPECT_EQ(state().writeFailure->message, GAIN + QStringLiteral(" out of tuning range"));

    // Selecting the open section again keeps the unlock. Leaving for another section locks tuning,
    // and coming back does not restore it.
    bloc->add(VehicleConfigSectionSelected{VehicleConfigSection::pidTuning, std::nullopt, std::nullopt});
    pump();
    EXPECT_TRUE(state().tuningUnlocked);
    bloc->add(VehicleConfigSectionSelected{VehicleConfigSection::safety, std::nullopt, std::nullopt});
    bloc->add(VehicleConfigSectionSelected{VehicleConfigSection::pidTuning, std::nullopt, std::nullopt});
    pump();
    EXPECT_FALSE(state().tuningUnlocked);
}

TEST_F(VehicleConfigBlocTest, EditsLoadedSkipUnknownNamesAndDiscardWaitsForTheApply) {
    // Four loaded edits become two: the unknown name is skipped, A already has the value 0, and B
    // and C stay in the order given.
    bloc->add(VehicleConfigParameterEditsLoaded{{{QStringLiteral("NOT_REPORTED"), 1}, {B, 4}, {A, 0}, {C, 31}}});
    pump();
    EXPECT_EQ(pendingNames(), (QStringList{B, C}));

    bloc->add(VehicleConfigEditsApplied{});
    pump();
    // Ignored while the apply runs: both edits stay pending and the walk goes on to write C after
    // B.
    bloc->add(VehicleConfigEditsDiscarded{});
    pump();
    EXPECT_EQ(state().pending.size(), 2);
    repo->answer(4);
    repo->answer(31);
    EXPECT_TRUE(state().pending.isEmpty());
}

TEST_F(VehicleConfigBlocTest, SectionSelectionSetsOrClearsTheFoci) {
    bloc->add(VehicleConfigSectionSelected{VehicleConfigSection::power, 2, std::nullopt});
    pump();
    EXPECT_EQ(state().section, VehicleConfigSection::power);
    EXPECT_EQ(state().powerFocus, 2);
    // A selection sets both foci, so passing none for power clears the 2 set before.
    bloc->add(VehicleConfigSectionSelected{VehicleConfigSection::tuning, std::nullopt, ArduTuningSection::autoTune});
    pump();
    EXPECT_FALSE(state().powerFocus);
    EXPECT_EQ(state().tuningFocus, ArduTuningSection::autoTune);
    bloc->add(VehicleConfigTuningUnlockChanged{true});  // not a section with gain tables
    pump();
    EXPECT_FALSE(state().tuningUnlocked);
}

TEST_F(VehicleConfigBlocTest, RefreshIsRefusedWithPendingEdits) {
    edit(A, 2);
    // Had a new download begun, the status would have left ready. The refusal keeps the edit.
    bloc->add(VehicleConfigRefreshRequested{});
    pump();
    EXPECT_EQ(state().status, VehicleConfigStatus::ready);
    EXPECT_EQ(state().pending.size(), 1);
}

TEST(VehicleConfigBlocDownload, AFailureThatCannotStartIsShown) {
    auto repo = std::make_shared<test::FakeVehicleParameters>();
    // The sync itself fails, so the bloc must go to failed without a snapshot. The `true` passed
    // below is the initial armed flag, which the failure leaves as it was.
    repo->syncFailure = Failure::link(QStringLiteral("not connected"));
    VehicleConfigBloc bloc({1, 1, AutopilotKind::px4, {}}, true, std::make_shared<SyncVehicleParameters>(repo),
                           std::make_shared<GetVehicleIdentity>(repo), std::make_shared<WriteVehicleParameter>(repo));
    bloc.add(VehicleConfigStarted{});
    pump();
    EXPECT_EQ(bloc.state().status, VehicleConfigStatus::failed);
    EXPECT_EQ(bloc.state().failure, Failure::link(QStringLiteral("not connected")));
    EXPECT_TRUE(bloc.state().armed);
}

}  // namespace
}  // namespace kestrix

namespace kestrix {
namespace {

// `writeFailure` holds the latest failure of all, while `writeFailures` keeps one for each
// parameter name. The range failure of the gain therefore survives the later timeout of A.
TEST_F(VehicleConfigBlocTest, EachFailedWriteKeepsItsOwnReasonUntilItsNextWrite) {
    bloc->add(VehicleConfigSectionSelected{VehicleConfigSection::pidTuning, std::nullopt, std::nullopt});
    bloc->add(VehicleConfigTuningUnlockChanged{true});
    pump();
    bloc->add(VehicleConfigTuningWriteRequested{GAIN, 9});
    pump();
    bloc->add(VehicleConfigParameterWriteRequested{A, 3});
    pump();
    repo->reject(Failure::timeout(QStringLiteral("no echo")));
    EXPECT_EQ(state().writeFailure->kind, FailureKind::Timeout);  // the page's latest
    EXPECT_EQ(state().writeFailures.value(GAIN).message, GAIN + QStringLiteral(" out of tuning range"));
    EXPECT_EQ(state().writeFailures.value(A).kind, FailureKind::Timeout);

    // Sending the gain again drops its old reason at once, before any echo. The entry of A is
    // untouched, because A is not written again.
    bloc->add(VehicleConfigTuningWriteRequested{GAIN, 1.2});
    pump();
    EXPECT_FALSE(state().writeFailures.contains(GAIN));  // sending again
    repo->answer(1.2);
    EXPECT_FALSE(state().writeFailures.contains(GAIN));
    EXPECT_TRUE(state().writeFailures.contains(A));
}

}  // namespace
}  // namespace kestrix
