/*
 * Checks the value type that follows one vehicle's mission from the commands sent and the flight
 * mode and armed state reported back. beginPending notes a command, and applyStatus later either
 * confirms it, which moves the phase on, or leaves it waiting. The phase tells which action is
 * offered next, so P::pause stands for a running mission and P::resume for a held one. The rest
 * covers the labels and failure texts shown to the operator, and the parsing of typed altitude and
 * speed.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "mission/command_values.h"
#include "mission/mission_vehicle_run.h"
#include "printers.h"

using namespace kestrix;

namespace {

using C = MissionRunCommand;
using P = MissionRunPhase;

// Builds a state directly, without going through the transitions. With the defaults there is no
// pending and no last command, so comparing against such a value also checks that a confirmation
// has cleared both.
MissionVehicleRun run(P phase, std::optional<QString> mode = std::nullopt, std::optional<C> pending = std::nullopt,
                      std::optional<C> last = std::nullopt) {
    MissionVehicleRun r;
    r.phase = phase;
    r.confirmedMode = std::move(mode);
    r.pendingCommand = pending;
    r.lastCommand = last;
    return r;
}

}  // namespace

TEST(MissionVehicleRun, FlightModeChangesEndARunningMission) {
    const MissionVehicleRun flying = run(P::pause, "AUTO");
    // With nothing pending, leaving the confirmed mode ends the run even while armed. The next
    // line shows that disarming ends it even when the mode is still AUTO.
    EXPECT_EQ(flying.applyStatus("LOITER", true), MissionVehicleRun::initial());
    EXPECT_EQ(flying.applyStatus("AUTO", false), MissionVehicleRun::initial());
    // A mode of "—" changes nothing, not even together with armed false, which would end the run
    // if the mode were AUTO.
    EXPECT_EQ(flying.applyStatus("—", false), flying);
    EXPECT_EQ(flying.applyStatus("AUTO", true), flying);
    EXPECT_EQ(MissionVehicleRun::initial().applyStatus("STABILIZE", false), MissionVehicleRun::initial());
}

TEST(MissionVehicleRun, PendingCommandWaitsForItsMode) {
    const MissionVehicleRun pausing = run(P::pause, "AUTO").beginPending(C::pause);
    EXPECT_EQ(pausing.pendingCommand, C::pause);
    EXPECT_EQ(pausing.lastCommand, C::pause);
    // AUTO does not confirm a pause, so the command goes on waiting.
    EXPECT_EQ(pausing.applyStatus("AUTO", true), pausing);
    EXPECT_EQ(pausing.applyStatus("RTL", false), pausing);  // nothing else counts while pending
    // HOLD confirms the pause: the phase moves to resume, HOLD becomes the confirmed mode, and the
    // pending and last commands are cleared.
    EXPECT_EQ(pausing.applyStatus("HOLD", true), run(P::resume, "HOLD"));
}

TEST(MissionVehicleRun, LateConfirmationStillCounts) {
    // Cancelling clears the pending command but keeps the last one, and that is what lets a late
    // status still be matched to it.
    const MissionVehicleRun cancelled = MissionVehicleRun::initial().beginPending(C::start).cancelPending();
    EXPECT_FALSE(cancelled.pendingCommand);
    EXPECT_EQ(cancelled.lastCommand, C::start);
    EXPECT_EQ(cancelled.applyStatus("MISSION", true), run(P::pause, "MISSION"));
    // A start counts only when armed, so this status leaves the state as it was, and the last
    // command can still be confirmed later.
    EXPECT_EQ(cancelled.applyStatus("MISSION", false), cancelled);
}

TEST(MissionVehicleRun, ConfirmedCommandsAdvanceThePhase) {
    struct Case {
        MissionVehicleRun from;
        C command;
        QString mode;
        bool armed;
        MissionVehicleRun expected;
    };
    // The result depends on the starting phase and on armed as well as on the command. A confirmed
    // terminate gives returning from a running mission, but the initial state when disarmed or
    // when no mission was running. A changed altitude leaves the vehicle in GUIDED, outside the
    // mission, so the next action offered is resume.
    const Case cases[] = {
        {run(P::pause, "AUTO"), C::terminate, "RTL", false, MissionVehicleRun::initial()},
        {run(P::pause, "AUTO"), C::terminate, "SMART_RTL", true, run(P::returning, "SMART_RTL")},
        {run(P::start), C::terminate, "RTL", true, MissionVehicleRun::initial()},
        {run(P::pause, "AUTO"), C::land, "LAND", true, run(P::landing, "LAND")},
        {run(P::landing, "LAND"), C::resume, "AUTO", true, run(P::pause, "AUTO")},
        {run(P::returning, "RTL"), C::resume, "MISSION", true, run(P::pause, "MISSION")},
        {run(P::resume, "HOLD"), C::resume, "AUTO", true, run(P::pause, "AUTO")},
        {run(P::pause, "AUTO"), C::changeAltitude, "GUIDED", true, run(P::resume, "GUIDED")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.from.beginPending(c.command).applyStatus(c.mode, c.armed), c.expected) << c.mode.toStdString();
    }
    EXPECT_EQ(missionRunPhaseLabel(P::returning), "繼續任務");
}

TEST(MissionVehicleRun, ConfirmationByFlightMode) {
    struct Case {
        C command;
        const char* mode;
        bool armed;
        bool confirmed;
    };
    // Mode names must match exactly: auto does not confirm a start, and GUIDE confirms a pause
    // while GUIDED does not. Start and land also need the vehicle armed, whereas pause, terminate
    // and changeAltitude are confirmed without it. Guide, arm, disarm, takeoff and changeSpeed are
    // not confirmed by the modes tried here.
    const Case cases[] = {
        {C::start, "AUTO", false, false},   {C::start, "AUTO", true, true},       {C::resume, "MISSION", true, true},
        {C::start, "auto", true, false},    {C::pause, "LOITER", false, true},    {C::pause, "BRAKE", true, true},
        {C::pause, "POSHOLD", true, true},  {C::pause, "HOLD", true, true},       {C::pause, "GUIDE", true, true},
        {C::pause, "QLOITER", true, true},  {C::pause, "GUIDED", true, false},    {C::terminate, "RTL", false, true},
        {C::terminate, "AUTO_RTL", true, true}, {C::terminate, "QRTL", true, true}, {C::terminate, "LAND", true, false},
        {C::changeAltitude, "GUIDED", false, true}, {C::changeAltitude, "HOLD", true, true},
        {C::changeAltitude, "AUTO", true, false}, {C::land, "LAND", false, false}, {C::land, "QLAND", true, true},
        {C::land, "AUTOLAND", true, true},  {C::guide, "GUIDED", true, false},    {C::arm, "AUTO", true, false},
        {C::disarm, "HOLD", false, false},  {C::takeoff, "TAKEOFF", true, false}, {C::changeSpeed, "AUTO", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(missionRunConfirmed(c.command, QString::fromLatin1(c.mode), c.armed), c.confirmed)
            << static_cast<int>(c.command) << ' ' << c.mode << ' ' << c.armed;
    }
}

TEST(MissionVehicleRun, PhasesLabelsAndEnabling) {
    EXPECT_EQ(missionRunPhaseLabel(P::start), "開始任務");
    EXPECT_EQ(missionRunPhaseLabel(P::pause), "暫停任務");
    EXPECT_EQ(missionRunPhaseLabel(P::resume), "繼續任務");
    EXPECT_EQ(missionRunPhaseLabel(P::landing), "繼續任務");
    EXPECT_EQ(missionRunPhaseCommand(P::start), C::start);
    EXPECT_EQ(missionRunPhaseCommand(P::pause), C::pause);
    // Landing and returning have no action of their own: both offer resume, to take the vehicle
    // back into its mission.
    EXPECT_EQ(missionRunPhaseCommand(P::landing), C::resume);
    EXPECT_EQ(missionRunPhaseCommand(P::returning), C::resume);

    // The first argument matters before a mission runs: false blocks the initial state but not
    // P::pause. A false second argument blocks a running mission too, and so does a pending
    // command.
    EXPECT_FALSE(missionRunActionEnabled(false, true, MissionVehicleRun::initial()));
    EXPECT_TRUE(missionRunActionEnabled(true, true, MissionVehicleRun::initial()));
    EXPECT_TRUE(missionRunActionEnabled(false, true, run(P::pause, "AUTO")));
    EXPECT_FALSE(missionRunActionEnabled(true, false, run(P::pause, "AUTO")));
    EXPECT_FALSE(missionRunActionEnabled(true, true, run(P::pause, "AUTO").beginPending(C::pause)));

    // Unlike the check above, a changed altitude does not need a running mission, but it does need
    // both arguments true and no command pending, whichever command that is.
    EXPECT_TRUE(changeAltitudeEnabled(true, true, MissionVehicleRun::initial()));
    EXPECT_FALSE(changeAltitudeEnabled(true, false, MissionVehicleRun::initial()));
    EXPECT_FALSE(changeAltitudeEnabled(false, true, MissionVehicleRun::initial()));
    EXPECT_FALSE(changeAltitudeEnabled(true, true, MissionVehicleRun::initial().beginPending(C::land)));
}

TEST(MissionVehicleRun, PlanHasRouteWithTwoPoints) {
    // The takeoff counts as the first point, so a single waypoint after it makes a route.
    const MissionPlan takeoffOnly = MissionPlan::empty().placeTakeoff({24.0, 121.0});
    EXPECT_FALSE(missionPlanHasRoute(MissionPlan::empty()));
    EXPECT_FALSE(missionPlanHasRoute(takeoffOnly));
    EXPECT_TRUE(missionPlanHasRoute(takeoffOnly.addWaypoint({24.1, 121.0})));
}

TEST(MissionVehicleRun, OperatorTexts) {
    EXPECT_EQ(commandAcceptedMessage(C::land, 3), "#3 號機已接受：降落");
    EXPECT_EQ(commandAcceptedMessage(C::guide, 12), "#12 號機已接受：飛往引導點");
    EXPECT_EQ(missionRunCommandLabel(C::terminate), "返航");
    EXPECT_EQ(missionRunCommandLabel(C::changeSpeed), "變更速度");

    struct Case {
        Failure failure;
        const char* text;
    };
    // A link failure whose text says that an acknowledgement is still awaited is shown as a busy
    // message. The same object is used bare and wrapped below.
    const Failure busy = Failure::link("command 400 still waiting for COMMAND_ACK");
    // Link failures are told apart by their text: a vehicle that is not connected gets its own
    // message, while an unrecognised text such as "link down" is shown as it is. A dispatch
    // failure takes the message of the failure it wraps. For a rejection the second argument
    // selects the text: timeout reads as no answer instead of a refusal, and inProgress falls
    // under the unknown result.
    const Case cases[] = {
        {Failure::commandTargetMismatch("switched", 2, 1), "載具已切換，指令未送出"},
        {busy, "上一筆指令還沒有回覆"},
        {Failure::link("link down"), "link down"},
        {Failure::link("vehicle 1 on link 0 is not connected"), "指令未送出：與機體的連線已中斷"},
        {Failure::commandDispatch(Failure::link("vehicle 2 on link 0 is not connected"), 2, 1),
         "指令未送出：與機體的連線已中斷"},
        {Failure::commandRejected("x", "timeout", 1, 1), "任務指令沒有回應：機體未在時限內回覆"},
        {Failure::commandRejected("x", "temporarilyRejected", 1, 1),
         "任務指令被拒絕：機體暫時拒絕，請確認已有 GCS 連線、定位與任務"},
        {Failure::commandRejected("x", "denied", 1, 1), "任務指令被拒絕：機體拒絕執行"},
        {Failure::commandRejected("x", "unsupported", 1, 1), "任務指令被拒絕：機體不支援此指令"},
        {Failure::commandRejected("x", "failed", 1, 1), "任務指令被拒絕：機體執行失敗"},
        {Failure::commandRejected("x", "canceled", 1, 1), "任務指令被拒絕：機體已取消"},
        {Failure::commandRejected("x", "inProgress", 1, 1), "任務指令被拒絕：機體回覆未知結果"},
        {Failure::commandDispatch(busy, 1, 1), "上一筆指令還沒有回覆"},
        {Failure::commandDispatch(Failure::commandTargetMismatch("s", 1, 1), 1, 1), "載具已切換，指令未送出"},
        {Failure::timeout("no answer"), "no answer"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(missionRunFailureMessage(c.failure), QString::fromUtf8(c.text)) << c.text;
    }
}

TEST(CommandValues, AltitudeMustFitAMavlinkFloat) {
    EXPECT_EQ(parseChangeAltitude("  35.5 "), 35.5);
    EXPECT_EQ(parseChangeAltitude("500"), 500.0);
    EXPECT_EQ(parseChangeAltitude("3e38"), 3e38);
    // Being a positive number is not enough, as the value must survive as a float: 1e39 is above
    // the largest float, about 3.4e38, and 1e-50 would become zero.
    for (const char* bad : {"0", "-5", "abc", "", ".", "1e39", "1e-50", "inf", "nan", "1.2.3"}) {
        EXPECT_FALSE(parseChangeAltitude(QString::fromLatin1(bad))) << bad;
    }
    EXPECT_TRUE(altitudeFitsMavlinkFloat(std::numeric_limits<float>::max()));
    // The factor is a double, so the product is a double slightly above the largest float and not
    // infinity. This tests the limit itself.
    EXPECT_FALSE(altitudeFitsMavlinkFloat(std::numeric_limits<float>::max() * 1.0000001));
    EXPECT_TRUE(altitudeFitsMavlinkFloat(std::numeric_limits<float>::denorm_min()));
}

TEST(CommandValues, SpeedWithin18To72KmH) {
    // Input is in km/h and the result in m/s, so 36 divided by 3.6 gives 10. Spaces around the
    // number are accepted.
    EXPECT_DOUBLE_EQ(parseChangeSpeedKmh(" 36 ").value(), 10.0);
    EXPECT_DOUBLE_EQ(parseChangeSpeedKmh("72.0").value(), 20.0);
    EXPECT_DOUBLE_EQ(parseChangeSpeedKmh("18").value(), 5.0);
    // Both limits belong to the range, as 18 and 72 pass above, so these values start just outside
    // it.
    for (const char* bad : {"17.9", "72.1", "", "fast", "inf"}) {
        EXPECT_FALSE(parseChangeSpeedKmh(QString::fromLatin1(bad))) << bad;
    }
}
