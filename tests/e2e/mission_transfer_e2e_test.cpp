// Mission transfers through the mission repository, its use cases and the planning state
// holder, over the real core, against simulated PX4 and ArduPilot vehicles.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <chrono>

#include "core/fake_clock.h"
#include "event_wait.h"
#include "mission/mission_item_codec.h"
#include "mission/mission_planning_bloc.h"
#include "mission/mission_repository_impl.h"
#include "mission/mission_use_cases.h"
#include "mission_param_rig.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;

// Runs mission uploads, downloads and clears against simulated vehicles, each test once as PX4 and
// once as ArduPilot. Plans travel through the repository, either directly or by way of the
// planning state holder and its use cases, and are checked by downloading them again or by asking
// the simulated vehicle how many items it holds. In each test the vehicles are added before the
// rig starts, and transfers begin only after it reports them connected. Special behaviour such as
// rejecting or staying silent is switched on after that. The shift moves a plan's latitudes, so
// plans of the same shape can still be told apart.
MissionPlan smallPlan(double shift = 0) {
    return MissionPlan::empty()
        .placeTakeoff({24.0 + shift, 121.0})
        .addWaypoint({24.001 + shift, 121.001})
        .addWaypoint({24.002 + shift, 121.0});
}

// A plan of take-off and route points whose item list holds at least `items` items.
MissionPlan planOfAtLeast(std::size_t items, bool isArduPilot) {
    MissionPlan plan = MissionPlan::empty().placeTakeoff({24.0, 121.0});
    int i = 0;
    // Measures the encoded item list rather than the points placed, so nothing here assumes how
    // many items a point becomes on either autopilot. The whole list is encoded again on each
    // pass, so the cost grows with the square of the size.
    while (missionPlanToItems(plan, isArduPilot).size() < items) {
        ++i;
        // Lays the points on a grid, 100 latitudes to a longitude, so that no two coincide and a
        // lost or swapped item shows in the comparison. For example i = 99 gives 24.0099, 121.0, i
        // = 100 gives 24.0, 121.0001 and i = 250 gives 24.005, 121.0002.
        plan = plan.addWaypoint({24.0 + 0.0001 * (i % 100), 121.0 + 0.0001 * (i / 100)});
    }
    return plan;
}

QString textOf(const Failure& failure) {
    return QString::fromLatin1(failureKindName(failure.kind)) + QStringLiteral(": ") + failure.message;
}

// Holds when the task ended with a success; otherwise says what it ended with.
template <typename T>
::testing::AssertionResult succeeded(const TaskOutcome<Result<T>>& outcome) {
    // Two layers can fail: the task may end without a value, or end normally with a Failure inside
    // its Result. This check has to come first because the next one dereferences the value.
    if (!outcome.value) return ::testing::AssertionFailure() << describe(outcome.error).toStdString();
    if (!outcome.value->has_value()) {
        return ::testing::AssertionFailure() << textOf(outcome.value->error()).toStdString();
    }
    return ::testing::AssertionSuccess();
}

class MissionTransferEndToEnd : public ::testing::TestWithParam<sim::Autopilot> {
  protected:
    bool isArduPilot() const { return GetParam() == sim::Autopilot::ardupilot; }
    AutopilotKind kind() const { return isArduPilot() ? AutopilotKind::arduPilot : AutopilotKind::px4; }
    sim::VehicleConfig vehicle(std::uint8_t sysid = 1) const {
        sim::VehicleConfig config;
        config.autopilot = GetParam();
        config.sysid = sysid;
        return config;
    }
    // Asks the simulated vehicle itself, so the count does not depend on a download working. The
    // index is the vehicle's place in the rig, not its system id: index 0 goes with sysid 1 here.
    std::size_t missionCount(std::size_t index = 0) {
        return rig.withVehicle(index, [](sim::Vehicle& v) { return v.snapshot().mission_count; });
    }

    MissionParamRig rig;
    // Must stay declared after rig: the initializer calls rig.missions(), and members are built in
    // order of declaration and destroyed in reverse.
    std::shared_ptr<MissionRepositoryImpl> repository =
        std::make_shared<MissionRepositoryImpl>(rig.missions());
};

TEST_P(MissionTransferEndToEnd, AnUploadedPlanComesBackTheSame) {
    const int link = rig.addVehicle(vehicle());
    ASSERT_TRUE(rig.startAndWaitForVehicles());

    const auto upload = outcomeOf(repository->upload(link, 1, smallPlan(), kind()));
    ASSERT_TRUE(succeeded(upload));
    // The upload counts as done only once the vehicle holds the whole list.
    EXPECT_EQ(missionCount(), missionPlanToItems(smallPlan(), isArduPilot()).size());

    const auto download = outcomeOf(repository->download(link, 1, kind()));
    ASSERT_TRUE(succeeded(download));
    // The first star opens the task's value and the second the Result. Both are valid only because
    // the assertion above ends the test on either kind of failure.
    EXPECT_EQ(**download.value, smallPlan());
}

TEST_P(MissionTransferEndToEnd, AThousandItemMissionRoundTripsAndClearEmptiesIt) {
    const int link = rig.addVehicle(vehicle());
    ASSERT_TRUE(rig.startAndWaitForVehicles());
    const MissionPlan plan = planOfAtLeast(1000, isArduPilot());

    QElapsedTimer timer;
    timer.start();
    const auto upload = outcomeOf(repository->upload(link, 1, plan, kind()));
    ASSERT_TRUE(succeeded(upload));
    // restart() returns the upload time and counts from zero again, so the download time printed
    // below also takes in the item count check and the plan comparison. The times are only
    // reported; no limit is asserted.
    const qint64 uploadMs = timer.restart();
    EXPECT_EQ(missionCount(), missionPlanToItems(plan, isArduPilot()).size());
    const auto download = outcomeOf(repository->download(link, 1, kind()));
    ASSERT_TRUE(succeeded(download));
    EXPECT_EQ(**download.value, plan);
    std::printf("%zu items: upload %lld ms, download %lld ms\n",
                missionPlanToItems(plan, isArduPilot()).size(), static_cast<long long>(uploadMs),
                static_cast<long long>(timer.elapsed()));

    const auto cleared = outcomeOf(repository->clearVehicle(link, 1));
    ASSERT_TRUE(succeeded(cleared));
    // An empty mission has to come back as a successful download of a plan of length 0, not as a
    // failure.
    const auto empty = outcomeOf(repository->download(link, 1, kind()));
    ASSERT_TRUE(succeeded(empty));
    EXPECT_EQ((*empty.value)->length(), 0);
}

TEST_P(MissionTransferEndToEnd, AVehicleThatRejectsTheUploadGivesAFailureAndKeepsItsMission) {
    const int link = rig.addVehicle(vehicle());
    ASSERT_TRUE(rig.startAndWaitForVehicles());
    ASSERT_TRUE(succeeded(outcomeOf(repository->upload(link, 1, smallPlan(), kind()))));
    const std::size_t before = missionCount();

    // Installed only now, because the first upload must succeed for the vehicle to have a mission
    // to keep.
    rig.withVehicle(0, [](sim::Vehicle& v) {
        sim::MissionBehaviour behaviour;
        behaviour.reject_upload = 3;  // MAV_MISSION_UNSUPPORTED
        behaviour.reject_at_item = 1;
        v.set_mission_behaviour(behaviour);
    });
    const auto upload = outcomeOf(repository->upload(link, 1, smallPlan(0.01), kind()));
    // A rejection is a normal end of the task that carries a Failure, so a value must be present
    // before its error can be read.
    ASSERT_TRUE(upload.value);
    ASSERT_FALSE(upload.value->has_value());
    std::printf("rejected upload: %s\n", textOf(upload.value->error()).toUtf8().constData());
    EXPECT_EQ(missionCount(), before);
}

TEST_P(MissionTransferEndToEnd, ASilentVehicleTimesTheDownloadOut) {
    // A separate rig and repository run on a clock that the test moves by hand. The clock is
    // declared first so that it outlives both.
    FakeClock clock;
    MissionParamRig silentRig(clock);
    MissionRepositoryImpl silentRepository(silentRig.missions());
    const int link = silentRig.addVehicle(vehicle());
    ASSERT_TRUE(silentRig.startAndWaitForVehicles());
    silentRig.withVehicle(0, [](sim::Vehicle& v) {
        sim::MissionBehaviour behaviour;
        behaviour.silent_to_downloads = true;
        v.set_mission_behaviour(behaviour);
    });

    auto download = settle(silentRepository.download(link, 1, kind()));
    pause(200ms);
    EXPECT_FALSE(download.isReady());
    // Reaches the time limit without half a minute of real waiting. The download has to be under
    // way before the jump, and the check above shows that it was still pending while this clock
    // stood still.
    clock.advance(30s);
    const auto outcome = QCoro::waitFor(std::move(download));
    ASSERT_TRUE(outcome.value);
    ASSERT_FALSE(outcome.value->has_value());
    EXPECT_EQ(outcome.value->error(), Failure::timeout(QStringLiteral("mission download timed out")));
}

TEST_P(MissionTransferEndToEnd, ConcurrentDownloadsOfTwoVehiclesEachGetTheirOwnMission) {
    const int first = rig.addVehicle(vehicle(1));
    const int second = rig.addVehicle(vehicle(2));
    ASSERT_TRUE(rig.startAndWaitForVehicles());
    const MissionPlan longer = planOfAtLeast(60, isArduPilot());
    ASSERT_TRUE(succeeded(outcomeOf(repository->upload(first, 1, longer, kind()))));
    ASSERT_TRUE(succeeded(outcomeOf(repository->upload(second, 2, smallPlan(0.5), kind()))));

    // Both downloads are started before either is awaited, so they overlap. The two missions
    // differ in length and position, so an item delivered to the wrong download would break a
    // comparison.
    auto one = settle(repository->download(first, 1, kind()));
    auto two = settle(repository->download(second, 2, kind()));
    const auto oneOutcome = QCoro::waitFor(std::move(one));
    const auto twoOutcome = QCoro::waitFor(std::move(two));
    ASSERT_TRUE(succeeded(oneOutcome));
    ASSERT_TRUE(succeeded(twoOutcome));
    EXPECT_EQ(**oneOutcome.value, longer);
    EXPECT_EQ(**twoOutcome.value, smallPlan(0.5));
}

TEST_P(MissionTransferEndToEnd, ThePlanningStateHolderRoundTripsItsPlan) {
    const int link = rig.addVehicle(vehicle());
    ASSERT_TRUE(rig.startAndWaitForVehicles());
    MissionPlanningBloc bloc(
        std::make_shared<UploadMission>(repository), std::make_shared<UploadReconMission>(repository),
        std::make_shared<DownloadMission>(repository), std::make_shared<ClearVehicleMission>(repository));

    bloc.add(MissionPlanImported{smallPlan()});
    bloc.add(MissionUploadRequested{link, 1, kind()});
    // The serial marks the end of the transfer, so the outcome and the notice are read only after
    // it has reached 1.
    ASSERT_TRUE(waitUntil([&] { return bloc.state().transferSerial == 1; }, 10s));
    EXPECT_TRUE(bloc.state().transferAccepted);
    EXPECT_EQ(bloc.state().notice, QStringLiteral("航點已上傳"));

    // Empties the plan held by the state holder first; otherwise the last comparison would pass
    // even if the download changed nothing. The vehicle must keep its mission through this, since
    // the download has to bring it back.
    bloc.add(MissionDeleteRequested{false, link, 1});
    ASSERT_TRUE(waitUntil([&] { return bloc.state().plan.length() == 0; }, 2s));
    bloc.add(MissionDownloadRequested{link, 1, kind()});
    ASSERT_TRUE(waitUntil([&] { return bloc.state().notice == QStringLiteral("航點已下載"); }, 10s))
        << (bloc.state().notice ? bloc.state().notice->toStdString() : std::string("no notice"));
    EXPECT_EQ(bloc.state().plan, smallPlan());
}

INSTANTIATE_TEST_SUITE_P(Autopilots, MissionTransferEndToEnd,
                         ::testing::Values(sim::Autopilot::px4, sim::Autopilot::ardupilot),
                         [](const auto& info) { return std::string(sim::to_string(info.param)); });

}  // namespace
}  // namespace kestrix::e2e
