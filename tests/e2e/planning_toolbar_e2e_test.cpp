// The real program's planning menu, tapped like the operator taps it, over the real core
// against a simulated vehicle: a plan drawn from the vehicle's position is uploaded, exported,
// deleted here, downloaded back, deleted on the vehicle too and imported again.
#include <gtest/gtest.h>

#include <memory>

#include "event_wait.h"
#include "flight_view/logo_menu.h"
#include "flight_view/map_page.h"
#include "flight_view/planning_toolbar.h"
#include "mission/mission_planning_bloc.h"
#include "mission/qgc_plan_codec.h"
#include "program_rig.h"
#include "simvehicle/simulator.h"
#include "telemetry/telemetry_bloc.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;

// The file dialogs answered by the test: open gives `toOpen`, save keeps the text.
class AnsweringPlanFileDialogs : public PlanFileDialogs {
  public:
    // While this is unset, open() yields no plan; the test fills it from `saved` just before the
    // import.
    std::optional<QString> toOpen;
    // Grows by one text for each save(), so the test can check that one export made exactly one
    // file and then feed the same text back in.
    std::vector<QString> saved;

    QCoro::Task<std::optional<MissionPlan>> open() override {
        if (!toOpen) co_return std::nullopt;
        // The text goes through the program's own plan codec, so an import proves that the
        // exported text can be read back, not just that a plan object was handed over.
        co_return std::optional<MissionPlan>(missionPlanFromQgcPlan(*toOpen));
    }
    QCoro::Task<bool> save(QString text) override {
        saved.push_back(text);
        co_return true;
    }
};

// A global because setDeleteAsk() is given a plain function, which cannot capture the fixture. The
// value outlives a test, so each delete step sets it before tapping.
MissionDeleteChoice gDeleteAnswer = MissionDeleteChoice::cancelled;
QCoro::Task<MissionDeleteChoice> answerDelete() { co_return MissionDeleteChoice(gDeleteAnswer); }

class PlanningToolbarEndToEnd : public ::testing::TestWithParam<sim::Autopilot> {
  protected:
    void SetUp() override {
        // ready() must succeed before the copies below are taken, since it is what fills the rig's
        // page and state holders.
        app = std::make_unique<ProgramRig>(QSize(1280, 800));
        ASSERT_TRUE(app->ready());
        page = app->page;
        telemetry = app->telemetry;
        planning = app->planning;
        page->planningToolbar()->setFileDialogs(dialogs);
        page->planningToolbar()->setDeleteAsk(&answerDelete);

        sim::VehicleConfig vehicle;
        vehicle.autopilot = GetParam();
        simulator.add_vehicle(vehicle, app->vehicleLink());
        simulator.start();
        // The autopilot kind arrives with the flight modes; transfers need it.
        ASSERT_TRUE(waitUntil(
            [&] {
                const DroneStatus* selected = telemetry->state().selected();
                return selected && selected->position && selected->autopilot != AutopilotKind::unknown;
            },
            10s));
    }

    void TearDown() override {
        // The vehicle stops sending before the program that listens to it is shut down. `page`
        // belongs to the rig's window and must not be used after the reset.
        simulator.stop();
        app.reset();
    }

    // A failed assertion in here leaves only this helper; the test body goes on to its next check.
    void tap(const char* label) { ASSERT_TRUE(app->tapRow(QString::fromUtf8(label))) << label; }
    // Logo, then "任務規劃".
    void openPlanningMenu() {
        ASSERT_TRUE(app->openMenu(QStringLiteral("任務規劃")));
        ASSERT_EQ(page->menu(), LogoMenu::missionPlanning);
    }
    bool noticeIs(const char* text, std::chrono::milliseconds limit = 15s) {
        // Looks at the current notice, so one left from an earlier step would match too. The steps
        // below each expect a different text, which keeps a stale notice from passing for a new
        // one.
        const bool seen =
            waitUntil([&] { return planning->state().notice == QString::fromUtf8(text); }, limit);
        if (!seen) ADD_FAILURE() << "notice: " << planning->state().notice.value_or("none").toStdString();
        return seen;
    }
    std::size_t vehicleMissionCount() {
        // 0 is the vehicle's index in the simulator, in the order of adding, not its system id.
        return simulator.with_vehicle(0, [](sim::Vehicle& v) { return v.snapshot().mission_count; });
    }
    bool isArduPilot() const { return GetParam() == sim::Autopilot::ardupilot; }

    std::unique_ptr<ProgramRig> app;
    MapPage* page = nullptr;
    std::shared_ptr<TelemetryBloc> telemetry;
    std::shared_ptr<MissionPlanningBloc> planning;
    std::shared_ptr<AnsweringPlanFileDialogs> dialogs = std::make_shared<AnsweringPlanFileDialogs>();
    sim::Simulator simulator{sim::SimulatorOptions{.speedup = 20}};
};

TEST_P(PlanningToolbarEndToEnd, APlanDrawnAtTheVehicleTravelsToItAndBackAndThroughAPlanFile) {
    openPlanningMenu();
    // Take-off at the connected vehicle, then two route points picked on the map.
    tap("起飛點");
    ASSERT_TRUE(waitUntil([&] { return planning->state().plan.takeoff.has_value(); }, 2s));
    const GeoPosition at = *telemetry->state().selected()->position;
    // 1e-4 degrees is about 11 m of latitude, which leaves room for the position to shift between
    // the tap and this reading.
    EXPECT_NEAR(planning->state().plan.takeoff->position.latitude, at.latitude, 1e-4);
    EXPECT_NEAR(planning->state().plan.takeoff->position.longitude, at.longitude, 1e-4);
    tap("一般航點");
    ASSERT_TRUE(waitUntil([&] { return planning->state().isPickingWaypoint; }, 2s));
    // The points reach the planning state as events instead of taps on map pixels. Picking is
    // switched on once for both, so a count of 2 also shows that it survives the first point.
    planning->add(MissionMapTapped{{24.001, 121.001}});
    planning->add(MissionMapTapped{{24.002, 121.0}});
    ASSERT_TRUE(waitUntil([&] { return planning->state().plan.waypoints.size() == 2; }, 2s));
    tap("返家點");
    ASSERT_TRUE(waitUntil([&] { return planning->state().plan.hasReturnHome; }, 2s));
    // A copy taken before anything is deleted; the export, the download and the import are all
    // compared with it.
    const MissionPlan drawn = planning->state().plan;

    tap("上傳航點");
    ASSERT_TRUE(noticeIs("航點已上傳"));
    EXPECT_TRUE(planning->state().transferAccepted);
    // Take-off, two route points and the return make four. A lower bound instead of an exact count
    // allows for items an autopilot adds of its own.
    EXPECT_GT(vehicleMissionCount(), 3u);
    EXPECT_EQ(page->menu(), LogoMenu::missionPlanning);

    tap("匯出");
    EXPECT_TRUE(app->snackShown(QStringLiteral("航點已匯出")));
    ASSERT_EQ(dialogs->saved.size(), 1u);
    EXPECT_EQ(dialogs->saved[0],
              missionPlanToQgcPlan(drawn, isArduPilot() ? kQgcFirmwareArduPilot : kQgcFirmwarePx4));

    openPlanningMenu();
    // Only the local copy goes first, so the vehicle still holds a mission for the download that
    // follows.
    gDeleteAnswer = MissionDeleteChoice::localOnly;
    tap("刪除航點");
    ASSERT_TRUE(noticeIs("本機航點已清除"));
    EXPECT_EQ(planning->state().plan, MissionPlan::empty());

    openPlanningMenu();
    tap("下載航點");
    ASSERT_TRUE(noticeIs("航點已下載"));
    // The local plan was just seen to be empty, so this match can only come from what the vehicle
    // stored.
    EXPECT_EQ(planning->state().plan, drawn);

    gDeleteAnswer = MissionDeleteChoice::localAndVehicle;
    tap("刪除航點");
    ASSERT_TRUE(noticeIs("本機與飛控航點已清除"));
    EXPECT_EQ(planning->state().plan, MissionPlan::empty());
    openPlanningMenu();
    tap("下載航點");
    // An empty local plan looks the same after either kind of delete; only this answer shows that
    // the vehicle's copy went as well.
    ASSERT_TRUE(noticeIs("飛控上沒有任務"));

    dialogs->toOpen = dialogs->saved[0];
    tap("匯入");
    EXPECT_TRUE(app->snackShown(QStringLiteral("航點已匯入")));
    EXPECT_TRUE(waitUntil([&] { return planning->state().plan == drawn; }, 2s));
}

// The name becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Autopilots, PlanningToolbarEndToEnd,
                         ::testing::Values(sim::Autopilot::px4, sim::Autopilot::ardupilot),
                         [](const auto& info) { return std::string(sim::to_string(info.param)); });

}  // namespace
}  // namespace kestrix::e2e
