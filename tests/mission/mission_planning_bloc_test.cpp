/*
 * Drives the planning bloc with events and checks the states that come out. The use cases and the
 * repository are real and the data source and the clock are fakes, so a refusal may come from the
 * bloc or from the repository. An event is queued and handled when posted events run; a transfer
 * also needs the clock moved past the vehicle's time and the posted events run again before its
 * result shows in the state. During an upload the plan can still be edited, but a second upload, a
 * download, a deletion or an import has no effect.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "../core/event_loop.h"
#include "core/fake_clock.h"
#include "core/kestrix_exception.h"
#include "fake_mission_data_source.h"
#include "mission/mission_item_codec.h"
#include "mission/mission_planning_bloc.h"
#include "mission/mission_repository_impl.h"
#include "printers.h"

using namespace kestrix;
using namespace std::chrono_literals;
using kestrix::test::FakeMissionDataSource;

namespace {

constexpr GeoCoordinate kHome{25.0300, 121.5600};
constexpr GeoCoordinate kA{25.0310, 121.5610};
constexpr GeoCoordinate kB{25.0320, 121.5620};
constexpr GeoCoordinate kC{25.0330, 121.5630};

MissionPlan routePlan() { return MissionPlan::empty().placeTakeoff(kHome).addWaypoint(kA).addWaypoint(kB).addWaypoint(kC); }

// The vehicle takes a second to accept a transfer.
constexpr auto kVehicleTime = 1000ms;

class MissionPlanningBlocTest : public ::testing::Test {
protected:
    // The listener starts before the first event, and states records what is emitted from then on,
    // so an unchanged size means that an event emitted nothing.
    MissionPlanningBlocTest() {
        source->latency = kVehicleTime;
        subscription = bloc->stream().listen([this](const MissionPlanningState& s) { states.push_back(s); });
    }

    // The bloc handles queued events in posted callbacks, so the state must not be read before
    // these have run.
    void add(MissionPlanningEvent event) {
        bloc->add(std::move(event));
        runPostedEvents();
    }
    const MissionPlanningState& state() const { return bloc->state(); }
    void setPlan(MissionPlan plan) { add(MissionPlanUpdated{std::move(plan)}); }

    // Link 2 and system 7 differ, so a mix-up of the two would show: vehicle plans are kept under
    // 7.
    static MissionUploadRequested upload(AutopilotKind autopilot = AutopilotKind::px4) {
        return {.linkId = 2, .systemId = 7, .autopilot = autopilot};
    }

    // Members are built in this order and destroyed in reverse: the clock outlives the source and
    // the bloc that are made with it, and states outlives the subscription that fills it.
    FakeClock clock;
    std::shared_ptr<FakeMissionDataSource> source = std::make_shared<FakeMissionDataSource>(clock);
    std::shared_ptr<MissionRepository> repository = std::make_shared<MissionRepositoryImpl>(source);
    std::unique_ptr<MissionPlanningBloc> bloc = std::make_unique<MissionPlanningBloc>(
        std::make_shared<UploadMission>(repository), std::make_shared<UploadReconMission>(repository),
        std::make_shared<DownloadMission>(repository), std::make_shared<ClearVehicleMission>(repository), clock);
    std::vector<MissionPlanningState> states;
    Subscription subscription;
};

}  // namespace

TEST_F(MissionPlanningBlocTest, WaypointPickingAddsAPointPerTapUntilTheToolIsPressedAgain) {
    add(MissionTakeoffToolPressed{});
    EXPECT_TRUE(state().isPickingTakeoff);
    add(MissionMapTapped{kHome});
    EXPECT_FALSE(state().isPickingTakeoff);
    ASSERT_TRUE(state().plan.takeoff);

    add(MissionWaypointToolPressed{});
    EXPECT_TRUE(state().isPickingWaypoint);
    // An altitude edit leaves the tool on, and each tapped point copies the altitude of the one
    // before it, so 45 passes from the take-off down to the third point.
    setPlan(state().plan.updateAltitude(0, 45.0));
    add(MissionMapTapped{kA});
    add(MissionMapTapped{kB});
    add(MissionMapTapped{kC});
    ASSERT_EQ(state().plan.waypoints.size(), 3u);
    for (const MissionPoint& point : state().plan.waypoints) EXPECT_EQ(point.altitudeM, 45.0);
    EXPECT_TRUE(state().isPickingWaypoint);

    add(MissionWaypointToolPressed{});
    EXPECT_FALSE(state().isPickingWaypoint);

    // Only one tool picks at a time.
    add(MissionWaypointToolPressed{});
    add(MissionLandingToolPressed{});
    EXPECT_TRUE(state().isPickingLanding);
    EXPECT_FALSE(state().isPickingWaypoint);
    add(MissionMapTapped{kHome});
    ASSERT_TRUE(state().plan.landing);

    // With a landing, the waypoint tool does nothing.
    const size_t before = states.size();
    add(MissionWaypointToolPressed{});
    EXPECT_EQ(states.size(), before);
}

TEST_F(MissionPlanningBlocTest, InsertTargetAddsOnePointAndIsThenCleared) {
    setPlan(routePlan());
    const size_t before = states.size();
    // The route has waypoints 0 to 2, so 5 and -1 set no target, and the press that follows has
    // none to use.
    add(MissionWaypointTapped{5});
    add(MissionWaypointTapped{-1});
    add(MissionInsertWaypointPressed{});
    EXPECT_EQ(states.size(), before);

    add(MissionWaypointTapped{2});
    EXPECT_EQ(state().insertBeforeWaypointIndex, std::optional<int>(2));
    add(MissionInsertWaypointPressed{});
    // A reference into the bloc's current state, to be used just until the next event replaces
    // that state.
    const auto& points = state().plan.waypoints;
    ASSERT_EQ(points.size(), 4u);
    // The new point takes index 2, halfway between kB and kC at 25.0325, 121.5625, and kC moves on
    // to 3.
    EXPECT_NEAR(points[2].position.latitude, (kB.latitude + kC.latitude) / 2, 1e-6);
    EXPECT_NEAR(points[2].position.longitude, (kB.longitude + kC.longitude) / 2, 1e-6);
    EXPECT_EQ(points[3].position, kC);
    EXPECT_FALSE(state().insertBeforeWaypointIndex);

    add(MissionInsertWaypointPressed{});
    EXPECT_EQ(state().plan.waypoints.size(), 4u);

    // The landing target and the route-point target exclude each other; a plain map tap
    // clears either.
    setPlan(state().plan.placeLanding(kHome));
    add(MissionWaypointTapped{0});
    add(MissionLandingTapped{});
    EXPECT_TRUE(state().insertBeforeLanding);
    EXPECT_FALSE(state().insertBeforeWaypointIndex);
    add(MissionMapTapped{kA});
    EXPECT_FALSE(state().insertBeforeLanding);
}

TEST_F(MissionPlanningBlocTest, LandingTapNeedsARoutePoint) {
    MissionPlan plan = MissionPlan::empty().placeTakeoff(kHome);
    plan.landing = LandingPoint{.position = kA};
    setPlan(plan);
    add(MissionLandingTapped{});
    EXPECT_FALSE(state().insertBeforeLanding);
}

TEST_F(MissionPlanningBlocTest, SidebarEditsKeepOnlyThePickingThatStillFits) {
    setPlan(MissionPlan::empty().placeTakeoff(kHome).addWaypoint(kA));
    add(MissionWaypointToolPressed{});
    // A route point cannot follow a landing, so the waypoint tool has nothing left to place.
    setPlan(state().plan.placeLanding(kB));
    EXPECT_FALSE(state().isPickingWaypoint);

    setPlan(MissionPlan::empty());
    add(MissionTakeoffToolPressed{});
    setPlan(MissionPlan::empty().addWaypoint(kA));  // still no take-off point
    EXPECT_TRUE(state().isPickingTakeoff);
    setPlan(routePlan());
    EXPECT_FALSE(state().isPickingTakeoff);
}

TEST_F(MissionPlanningBlocTest, NoticeStaysUntilAStateWithoutOneReplacesIt) {
    add(MissionUploadRequested{});
    EXPECT_EQ(state().notice, "請先選擇飛機");
    // No tool or insert target is active, so the tap emits no state that could drop the notice.
    add(MissionMapTapped{kA});  // changes nothing
    EXPECT_EQ(state().notice, "請先選擇飛機");
    add(MissionTakeoffToolPressed{kHome});
    EXPECT_EQ(state().notice, std::nullopt);
}

TEST_F(MissionPlanningBlocTest, UploadRefusalsNeedNoTransfer) {
    // The vehicle is checked before the plan: both are wanting here and the notice is about the
    // vehicle. A system without a link does not count as one.
    add(MissionUploadRequested{.linkId = std::nullopt, .systemId = 7});
    EXPECT_EQ(state().notice, "請先選擇飛機");
    add(upload());
    EXPECT_EQ(state().notice, "尚無任務可上傳");
    clock.advance(5s);
    EXPECT_FALSE(state().transferring);
    EXPECT_EQ(state().transferSerial, 0);
    EXPECT_TRUE(source->calls.empty());
}

TEST_F(MissionPlanningBlocTest, UploadIsReportedDoneOnlyAfterTheVehicleAccepted) {
    setPlan(routePlan());
    add(upload(AutopilotKind::arduPilot));
    add(upload(AutopilotKind::arduPilot));  // a second quick press
    add(MissionDownloadRequested{.linkId = 2, .systemId = 7});  // ignored without a notice
    EXPECT_TRUE(state().transferring);
    EXPECT_EQ(state().notice, "正在上傳航點…");

    // Edits during the transfer stay in the state but are not sent.
    add(MissionWaypointMoved{0, kHome});
    // The plan was taken when the upload was asked for; the source is called 32 ms later on the
    // clock and still gets the route without the move.
    clock.advance(32ms);
    ASSERT_EQ(source->calls.size(), 1u);
    EXPECT_EQ(source->calls[0].operation, "upload");
    EXPECT_TRUE(source->calls[0].isArduPilot);
    EXPECT_EQ(source->calls[0].plan, routePlan());

    // The source was called at 32 ms and answers 1000 ms after that. At 1031 ms the transfer is
    // still running; the next millisecond ends it at 1032.
    clock.advance(kVehicleTime - 1ms);
    EXPECT_TRUE(state().transferring);
    EXPECT_EQ(state().transferSerial, 0);

    clock.advance(1ms);
    runPostedEvents();
    EXPECT_FALSE(state().transferring);
    EXPECT_EQ(state().notice, "航點已上傳");
    EXPECT_EQ(state().transferSerial, 1);
    EXPECT_TRUE(state().transferAccepted);
    EXPECT_FALSE(state().transferRecon);
    EXPECT_EQ(state().plan.waypoints[0].position, kHome);
    EXPECT_EQ(source->calls.size(), 1u);
}

TEST_F(MissionPlanningBlocTest, FailedTransfersGetTheNoticeOfTheirKind) {
    struct Case {
        std::exception_ptr error;
        const char* notice;
    };
    const Case cases[] = {
        {std::make_exception_ptr(KestrixInvalidArgumentException("x")), "任務內容無法上傳"},
        {std::make_exception_ptr(KestrixTimeoutException("x")), "飛控沒有在時限內完成任務傳輸"},
        {std::make_exception_ptr(KestrixNotConnectedException("x")), "無法完成任務傳輸，請確認連線"},
        {std::make_exception_ptr(KestrixUnsupportedException("x")), "任務傳輸失敗"},
    };
    setPlan(routePlan());
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        source->error = c.error;
        add(upload());
        clock.advance(kVehicleTime + 32ms);
        runPostedEvents();
        EXPECT_EQ(state().notice, c.notice);
        // A failed upload counts as well: the serial marks a finished attempt and transferAccepted
        // tells how it went. The macro evaluates ++serial once, so it runs from 1 to 4 over the
        // cases.
        EXPECT_EQ(state().transferSerial, ++serial);
        EXPECT_FALSE(state().transferAccepted);

        // The error is still set, so clearing fails in the same way. It shares the notices but
        // leaves the serial alone, as clearing is not an upload.
        add(MissionDeleteRequested{.includeVehicle = true, .linkId = 2, .systemId = 7});
        clock.advance(kVehicleTime + 32ms);
        runPostedEvents();
        EXPECT_EQ(state().notice, c.notice);
        EXPECT_EQ(state().plan, routePlan());  // a failed clear keeps the local plan
        EXPECT_EQ(state().transferSerial, serial);
    }
}

TEST_F(MissionPlanningBlocTest, ReconUploadCountsAsATransferAndLeavesThePlanAlone) {
    setPlan(routePlan());
    ReconMission recon;
    recon.racetrack = {kA, kB};
    add(MissionReconUploadRequested{.linkId = 2, .systemId = 7, .autopilot = AutopilotKind::px4, .recon = recon});
    EXPECT_EQ(state().notice, "正在上傳偵察航線…");
    clock.advance(kVehicleTime + 32ms);
    runPostedEvents();
    EXPECT_EQ(state().notice, "偵察航線已上傳");
    EXPECT_EQ(state().transferSerial, 1);
    EXPECT_TRUE(state().transferAccepted);
    EXPECT_TRUE(state().transferRecon);
    EXPECT_EQ(source->calls.at(0).recon, recon);

    // An empty track is refused by the repository: the serial still counts it.
    add(MissionReconUploadRequested{.linkId = 2, .systemId = 7, .autopilot = AutopilotKind::px4, .recon = {}});
    // 32 ms without the vehicle's time is enough, because the refusal comes before a transfer to
    // the source starts.
    clock.advance(32ms);
    runPostedEvents();
    EXPECT_EQ(state().notice, "任務內容無法上傳");
    EXPECT_EQ(state().transferSerial, 2);
    EXPECT_FALSE(state().transferAccepted);
    EXPECT_TRUE(state().transferRecon);
    EXPECT_EQ(state().plan, routePlan());
}

TEST_F(MissionPlanningBlocTest, DownloadReplacesThePlanOrKeepsItOnFailure) {
    setPlan(routePlan());
    add(MissionDownloadRequested{.linkId = std::nullopt, .systemId = std::nullopt});
    EXPECT_EQ(state().notice, "請先選擇飛機");

    source->error = std::make_exception_ptr(MissionNotRepresentableException("mission command cannot be kept"));
    add(MissionDownloadRequested{.linkId = 2, .systemId = 7, .autopilot = AutopilotKind::arduPilot});
    EXPECT_EQ(state().notice, "正在下載航點…");
    // A download is asked of the source at once, so the vehicle's time alone is enough; the tests
    // of the other transfers add 32 ms.
    clock.advance(kVehicleTime);
    runPostedEvents();
    EXPECT_EQ(state().notice, "飛控任務無法完整保留，已保留本機任務");
    EXPECT_EQ(state().plan, routePlan());
    EXPECT_TRUE(source->calls.at(0).isArduPilot);

    source->error = nullptr;
    source->vehicleMission = MissionPlan::empty().placeTakeoff(kB).addWaypoint(kC);
    add(MissionWaypointToolPressed{});
    add(MissionDownloadRequested{.linkId = 2, .systemId = 7});
    clock.advance(kVehicleTime);
    runPostedEvents();
    EXPECT_EQ(state().notice, "航點已下載");
    EXPECT_EQ(state().plan, source->vehicleMission);
    EXPECT_FALSE(state().isPickingWaypoint);

    // An empty mission counts as a good download: it replaces the local plan and gets a notice of
    // its own.
    source->vehicleMission = MissionPlan::empty();
    add(MissionDownloadRequested{.linkId = 2, .systemId = 7});
    clock.advance(kVehicleTime);
    runPostedEvents();
    EXPECT_EQ(state().notice, "飛控上沒有任務");
    EXPECT_EQ(state().plan, MissionPlan::empty());
    // Neither the failed download nor the two good ones move the serial; it counts uploads.
    EXPECT_EQ(state().transferSerial, 0);
}

TEST_F(MissionPlanningBlocTest, DeletionAndImportWaitForTheRunningTransfer) {
    setPlan(routePlan());
    add(upload());
    add(MissionDeleteRequested{.includeVehicle = false});
    add(MissionPlanImported{MissionPlan::empty().placeTakeoff(kC)});
    EXPECT_EQ(state().plan, routePlan());
    clock.advance(kVehicleTime + 32ms);
    runPostedEvents();

    add(MissionDeleteRequested{.includeVehicle = false});
    EXPECT_EQ(state().plan, MissionPlan::empty());
    EXPECT_EQ(state().notice, "本機航點已清除");
    EXPECT_EQ(state().transferSerial, 1);
    // Clearing just the local plan does not involve the vehicle: no second call is made, and the
    // serial keeps the 1 from the upload.
    EXPECT_EQ(source->calls.size(), 1u);

    add(MissionPlanImported{routePlan()});
    EXPECT_EQ(state().plan, routePlan());
    add(MissionDeleteRequested{.includeVehicle = true});
    EXPECT_EQ(state().notice, "請先選擇飛機");
    // Without a vehicle the whole request is refused; the local part is not carried out by itself.
    EXPECT_EQ(state().plan, routePlan());

    add(MissionDeleteRequested{.includeVehicle = true, .linkId = 2, .systemId = 7});
    EXPECT_EQ(state().notice, "正在清除飛控航點…");
    clock.advance(kVehicleTime + 32ms);
    runPostedEvents();
    EXPECT_EQ(state().notice, "本機與飛控航點已清除");
    EXPECT_EQ(state().plan, MissionPlan::empty());
    EXPECT_EQ(source->calls.back().operation, "clear");
    EXPECT_EQ(state().transferSerial, 1);
}

TEST_F(MissionPlanningBlocTest, ClosingDuringATransferIsSafe) {
    setPlan(routePlan());
    add(upload());
    // Lets the source be called, so that an answer is still due when the bloc goes. The fixture
    // holds the source and the repository, so they outlive the bloc, and the late answer must not
    // touch what was destroyed.
    clock.advance(32ms);
    subscription.cancel();
    bloc.reset();
    clock.advance(kVehicleTime);
    runPostedEvents();
    EXPECT_EQ(source->calls.size(), 1u);
}

// Which plan each vehicle holds: what it accepted or gave, nothing after a failed upload or a
// patrol, an empty plan after its mission was cleared.
TEST_F(MissionPlanningBlocTest, TheStateKnowsWhichPlanEachVehicleHolds) {
    const auto finish = [&] {
        clock.advance(kVehicleTime + 32ms);
        runPostedEvents();
    };
    setPlan(routePlan());
    add(upload());
    add(MissionWaypointMoved{0, kHome});  // an edit during the upload is not on the vehicle
    finish();
    ASSERT_TRUE(state().vehiclePlans.contains(7));
    EXPECT_EQ(state().vehiclePlans.at(7), routePlan());
    EXPECT_NE(state().vehiclePlans.at(7), state().plan);
    // The key is the system, 7, not the link, 2.
    EXPECT_FALSE(state().vehiclePlans.contains(2));

    source->error = std::make_exception_ptr(KestrixTimeoutException("x"));
    add(upload());
    finish();
    // After a failed upload it is unknown what the vehicle holds, so the entry goes rather than
    // keeping the old plan.
    EXPECT_FALSE(state().vehiclePlans.contains(7));

    source->error = nullptr;
    source->vehicleMission = MissionPlan::empty().placeTakeoff(kB).addWaypoint(kC);
    add(MissionDownloadRequested{.linkId = 2, .systemId = 7});
    finish();
    EXPECT_EQ(state().vehiclePlans.at(7), state().plan);

    ReconMission recon;
    recon.racetrack = {kA, kB};
    add(MissionReconUploadRequested{.linkId = 2, .systemId = 7, .autopilot = AutopilotKind::px4, .recon = recon});
    finish();
    EXPECT_TRUE(state().transferAccepted);
    // The upload was accepted, but the patrol has taken the place of the earlier mission and is no
    // plan that could be kept here.
    EXPECT_FALSE(state().vehiclePlans.contains(7));

    add(MissionDeleteRequested{.includeVehicle = true, .linkId = 2, .systemId = 7});
    finish();
    // An entry with an empty plan means that the vehicle is known to hold nothing; no entry means
    // that its content is unknown.
    EXPECT_EQ(state().vehiclePlans.at(7), MissionPlan::empty());
}
