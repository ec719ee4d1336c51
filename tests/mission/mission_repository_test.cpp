/*
 * Drives the mission repository against a fake data source and checks both what reaches the source
 * and what comes back as a Result. The source records the calls it gets and can be told to answer
 * late, to hold a given vehicle mission or to fail with a chosen exception. Its delay runs on the
 * fixture's fake clock, so a test moves time itself. Tests either wait for a returned task at once
 * or keep it and look at its state between clock steps.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "core/fake_clock.h"
#include "core/kestrix_exception.h"
#include "fake_mission_data_source.h"
#include "mission/mission_item_codec.h"
#include "mission/mission_repository_impl.h"
#include "printers.h"

using namespace kestrix;
using kestrix::test::FakeMissionDataSource;

namespace {

// One takeoff and one waypoint, so the plan gets past the repository's empty check and reaches the
// source.
MissionPlan twoPointPlan() {
    return MissionPlan::empty().placeTakeoff({25.03, 121.56}).addWaypoint({25.04, 121.57});
}

ReconMission patrol() {
    ReconMission recon;
    recon.takeoff = {25.03, 121.56};
    recon.target = {25.04, 121.57};
    recon.racetrack = {{25.041, 121.571}, {25.042, 121.572}};
    return recon;
}

class MissionRepositoryTest : public ::testing::Test {
protected:
    // The order of these members matters: the source is built from the clock and the repository
    // from the source, and C++ initialises members in the order they are declared.
    FakeClock clock;
    std::shared_ptr<FakeMissionDataSource> source = std::make_shared<FakeMissionDataSource>(clock);
    MissionRepositoryImpl repository{source};
};

}  // namespace

TEST_F(MissionRepositoryTest, EmptyPlanOrTrackIsRefusedWithoutCallingTheCore) {
    const Result<void> plan =
        QCoro::waitFor(repository.upload(1, 1, MissionPlan::empty(), AutopilotKind::px4));
    EXPECT_EQ(plan.error(), Failure::invalidInput("mission plan is empty"));

    ReconMission recon = patrol();
    // Takeoff and target stay set, so the refusal here depends on the empty racetrack alone.
    recon.racetrack.clear();
    const Result<void> track = QCoro::waitFor(repository.uploadRecon(1, 1, recon, AutopilotKind::px4));
    EXPECT_EQ(track.error(), Failure::invalidInput("recon track is empty"));

    // One check covers both refusals, because the record is not cleared between them.
    EXPECT_TRUE(source->calls.empty());
}

TEST_F(MissionRepositoryTest, ItemFormFollowsTheAutopilotKind) {
    struct Case {
        AutopilotKind autopilot;
        bool isArduPilot;
    };
    // An unknown autopilot is sent the same item form as PX4: the flag is true for ArduPilot and
    // false for the other two.
    for (const Case c : {Case{AutopilotKind::arduPilot, true}, Case{AutopilotKind::px4, false},
                         Case{AutopilotKind::unknown, false}}) {
        // The fixture's source serves the whole loop. Without this the second case would find six
        // recorded calls instead of three.
        source->calls.clear();
        ASSERT_TRUE(QCoro::waitFor(repository.upload(3, 7, twoPointPlan(), c.autopilot)).has_value());
        ASSERT_TRUE(QCoro::waitFor(repository.uploadRecon(3, 7, patrol(), c.autopilot)).has_value());
        ASSERT_TRUE(QCoro::waitFor(repository.download(3, 7, c.autopilot)).has_value());
        // Fatal on purpose, as the indexing below needs the entries to exist.
        ASSERT_EQ(source->calls.size(), 3u);
        for (const auto& call : source->calls) {
            EXPECT_EQ(call.isArduPilot, c.isArduPilot) << call.operation;
            EXPECT_EQ(call.linkId, 3);
            EXPECT_EQ(call.systemId, 7);
        }
        // Calls are recorded in the order made: 0 is the upload, 1 the recon upload, 2 the
        // download, which carries no plan to compare.
        EXPECT_EQ(source->calls[0].plan, twoPointPlan());
        EXPECT_EQ(source->calls[1].recon, patrol());
    }
}

TEST_F(MissionRepositoryTest, UploadWaitsUntilTheVehicleAccepted) {
    source->latency = std::chrono::milliseconds(500);
    // The task is kept instead of waited for, so that it can be inspected while the transfer is
    // still open.
    QCoro::Task<Result<void>> upload = repository.upload(1, 1, twoPointPlan(), AutopilotKind::px4);
    EXPECT_FALSE(upload.isReady());
    // 499 ms and then 1 ms add up to exactly the 500 ms latency, which pins the moment of
    // completion to the millisecond.
    clock.advance(std::chrono::milliseconds(499));
    EXPECT_FALSE(upload.isReady());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(QCoro::waitFor(std::move(upload)).has_value());
}

TEST_F(MissionRepositoryTest, DownloadOfAVehicleWithoutMissionGivesAnEmptyPlan) {
    // An empty mission is refused on upload but is a normal answer on download, so a value is
    // expected here and not a failure.
    source->vehicleMission = MissionPlan::empty();
    const Result<MissionPlan> plan = QCoro::waitFor(repository.download(1, 1, AutopilotKind::px4));
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->length(), 0);
}

TEST_F(MissionRepositoryTest, BindingErrorsBecomeFailures) {
    struct Case {
        const char* name;
        // An exception_ptr keeps the concrete exception type, so unrelated types can share one
        // table.
        std::exception_ptr error;
        Failure expected;
    };
    // Several exceptions share a failure: not connected and busy both become link, and the
    // standard invalid_argument is treated like the project's own. The message is carried over
    // unchanged, while the 4 given to the internal error does not appear in the expected failure.
    const Case cases[] = {
        {"link down", std::make_exception_ptr(KestrixNotConnectedException("no link to vehicle 1")),
         Failure::link("no link to vehicle 1")},
        {"busy", std::make_exception_ptr(KestrixBusyException("transfer running")), Failure::link("transfer running")},
        {"time-out", std::make_exception_ptr(KestrixTimeoutException("mission download timed out")),
         Failure::timeout("mission download timed out")},
        {"refused items", std::make_exception_ptr(KestrixInvalidArgumentException("items rejected")),
         Failure::invalidInput("items rejected")},
        {"argument error", std::make_exception_ptr(std::invalid_argument("plan: must contain at least one item")),
         Failure::invalidInput("plan: must contain at least one item")},
        {"unsupported", std::make_exception_ptr(KestrixUnsupportedException("no missions")),
         Failure::unsupported("no missions")},
        {"internal", std::make_exception_ptr(KestrixInternalException("mission download failed", 4)),
         Failure::unknownNative("mission download failed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The error stays set for the four operations below. Both uploads use filled data, since
        // an empty plan or track would be refused before the source could throw.
        source->error = c.error;
        EXPECT_EQ(QCoro::waitFor(repository.upload(1, 1, twoPointPlan(), AutopilotKind::px4)).error(), c.expected);
        EXPECT_EQ(QCoro::waitFor(repository.uploadRecon(1, 1, patrol(), AutopilotKind::px4)).error(), c.expected);
        EXPECT_EQ(QCoro::waitFor(repository.download(1, 1, AutopilotKind::px4)).error(), c.expected);
        EXPECT_EQ(QCoro::waitFor(repository.clearVehicle(1, 1)).error(), c.expected);
    }
}

TEST_F(MissionRepositoryTest, UnkeepableDownloadGivesTheCodecsDetail) {
    source->error = std::make_exception_ptr(MissionNotRepresentableException("mission command cannot be kept"));
    EXPECT_EQ(QCoro::waitFor(repository.download(1, 1, AutopilotKind::arduPilot)).error(),
              Failure::unrepresentableMission("mission command cannot be kept"));
}
