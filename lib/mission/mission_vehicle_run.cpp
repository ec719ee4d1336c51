/*
 * Tracks which mission action to offer next, by matching sent commands against the mode and armed
 * state the vehicle reports. beginPending() notes a command, and applyStatus() then watches status
 * until missionRunConfirmed() accepts it and confirmed() moves the phase on. A run is treated as a
 * value: these steps return a new run and leave the old one untouched, so the caller must store
 * the result. The remaining functions turn phases, commands and failures into button states and
 * operator text.
 */
#include "mission/mission_vehicle_run.h"

#include <QStringList>

namespace kestrix {

namespace {

const QString kUnknownMode = QStringLiteral("—");

// Mode names are compared exactly, including case, so "Loiter" would not match.
bool isPauseMode(const QString& mode) {
    static const QStringList modes{"BRAKE", "LOITER", "POSHOLD", "HOLD", "GUIDE", "QLOITER"};
    return modes.contains(mode);
}

bool isMissionMode(const QString& mode) { return mode == QLatin1String("AUTO") || mode == QLatin1String("MISSION"); }

bool isReturnMode(const QString& mode) {
    static const QStringList modes{"RTL", "SMART_RTL", "AUTO_RTL", "QRTL"};
    return modes.contains(mode);
}

bool isLandMode(const QString& mode) {
    static const QStringList modes{"LAND", "AUTOLAND", "QLAND"};
    return modes.contains(mode);
}

// Reasons outside the listed ones end in the unknown-result text.
QString rejectionReasonText(const QString& reason) {
    if (reason == QLatin1String("temporarilyRejected")) {
        return QStringLiteral("機體暫時拒絕，請確認已有 GCS 連線、定位與任務");
    }
    if (reason == QLatin1String("denied")) {
        return QStringLiteral("機體拒絕執行");
    }
    if (reason == QLatin1String("unsupported")) {
        return QStringLiteral("機體不支援此指令");
    }
    if (reason == QLatin1String("failed")) {
        return QStringLiteral("機體執行失敗");
    }
    if (reason == QLatin1String("canceled")) {
        return QStringLiteral("機體已取消");
    }
    return QStringLiteral("機體回覆未知結果");
}

}  // namespace

QString missionRunPhaseLabel(MissionRunPhase phase) {
    switch (phase) {
    case MissionRunPhase::start:
        return QStringLiteral("開始任務");
    case MissionRunPhase::pause:
        return QStringLiteral("暫停任務");
    case MissionRunPhase::resume:
    case MissionRunPhase::landing:
    case MissionRunPhase::returning:
        return QStringLiteral("繼續任務");
    }
    return {};
}

// The phase names the action on offer, not what the vehicle is doing: in phase pause the mission
// is running and the button sends pause. Landing and returning both offer resume. Keep this in
// step with missionRunPhaseLabel().
MissionRunCommand missionRunPhaseCommand(MissionRunPhase phase) {
    switch (phase) {
    case MissionRunPhase::start:
        return MissionRunCommand::start;
    case MissionRunPhase::pause:
        return MissionRunCommand::pause;
    case MissionRunPhase::resume:
    case MissionRunPhase::landing:
    case MissionRunPhase::returning:
        return MissionRunCommand::resume;
    }
    return MissionRunCommand::resume;
}

const MissionVehicleRun& MissionVehicleRun::initial() {
    static const MissionVehicleRun run;
    return run;
}

// The phase stays as it is until the vehicle confirms. lastCommand is kept as well, so that a
// confirmation can still be recognised after cancelPending().
MissionVehicleRun MissionVehicleRun::beginPending(MissionRunCommand command) const {
    MissionVehicleRun run = *this;
    run.pendingCommand = command;
    run.lastCommand = command;
    return run;
}

// lastCommand stays set on purpose of a late match: if the mode changes after the wait was given
// up, applyStatus() still moves the phase.
MissionVehicleRun MissionVehicleRun::cancelPending() const {
    MissionVehicleRun run = *this;
    run.pendingCommand.reset();
    return run;
}

MissionVehicleRun MissionVehicleRun::applyStatus(const QString& modeName, bool armed) const {
    // An unknown mode proves nothing, so it neither confirms a command nor resets the run.
    if (modeName == kUnknownMode) {
        return *this;
    }
    // While a command is pending, a status that does not confirm it changes nothing, not even a
    // disarm or a foreign mode. The reset checks below must therefore come after this one.
    if (pendingCommand) {
        return missionRunConfirmed(*pendingCommand, modeName, armed) ? confirmed(modeName, armed) : *this;
    }
    if (lastCommand && missionRunConfirmed(*lastCommand, modeName, armed)) {
        return confirmed(modeName, armed);
    }
    // A disarmed vehicle ends a run that had begun, and the start action is offered again.
    if (phase != MissionRunPhase::start && !armed) {
        return initial();
    }
    // The mode moved away from the confirmed one without a matching command, for example from AUTO
    // to LOITER by another control, so the tracked phase no longer holds.
    if (confirmedMode && *confirmedMode != modeName) {
        return initial();
    }
    return *this;
}

MissionVehicleRun MissionVehicleRun::confirmed(const QString& modeName, bool armed) const {
    // Needs a pending or last command; applyStatus() calls this after checking that one is set.
    const MissionRunCommand command = pendingCommand ? *pendingCommand : *lastCommand;
    MissionRunPhase next = phase;
    switch (command) {
    case MissionRunCommand::terminate:
        // Returning before a mission was started, or while disarmed, leaves nothing to resume.
        if (phase == MissionRunPhase::start || !armed) {
            return initial();
        }
        next = MissionRunPhase::returning;
        break;
    case MissionRunCommand::land:
        next = MissionRunPhase::landing;
        break;
    default:
        // A start confirmed in AUTO goes from start to pause, a pause confirmed in LOITER goes
        // from pause to resume, and a confirmed resume goes back to pause, also from landing or
        // returning.
        next = phase == MissionRunPhase::start   ? MissionRunPhase::pause
               : phase == MissionRunPhase::pause ? MissionRunPhase::resume
                                                 : MissionRunPhase::pause;
        break;
    }
    // Starting from a fresh run drops both commands, so the same command is not confirmed twice by
    // repeated status. The mode is kept to detect a later change.
    MissionVehicleRun run;
    run.phase = next;
    run.confirmedMode = modeName;
    return run;
}

// Start, resume and land also require an armed vehicle; pause, return and altitude change go by
// mode alone.
bool missionRunConfirmed(MissionRunCommand command, const QString& modeName, bool armed) {
    switch (command) {
    case MissionRunCommand::start:
    case MissionRunCommand::resume:
        return armed && isMissionMode(modeName);
    case MissionRunCommand::pause:
        return isPauseMode(modeName);
    case MissionRunCommand::terminate:
        return isReturnMode(modeName);
    case MissionRunCommand::changeAltitude:
        return isPauseMode(modeName) || modeName == QLatin1String("GUIDED");
    case MissionRunCommand::land:
        return armed && isLandMode(modeName);
    // No mode proves these commands, so status cannot end their wait; cancelPending() does.
    case MissionRunCommand::guide:
    case MissionRunCommand::arm:
    case MissionRunCommand::disarm:
    case MissionRunCommand::takeoff:
    case MissionRunCommand::changeSpeed:
        return false;
    }
    return false;
}

// The plan matters just for starting. A run in progress can be paused or resumed without a ready
// plan.
bool missionRunActionEnabled(bool planReady, bool vehicleReady, const MissionVehicleRun& run) {
    if (!vehicleReady || run.pendingCommand) {
        return false;
    }
    return run.phase == MissionRunPhase::start ? planReady : true;
}

bool changeAltitudeEnabled(bool vehicleReady, bool armed, const MissionVehicleRun& run) {
    return vehicleReady && armed && !run.pendingCommand;
}

// Two points are needed to form a leg, and a return leg alone is enough.
bool missionPlanHasRoute(const MissionPlan& plan) { return plan.route().size() >= 2 || plan.returnLeg().size() >= 2; }

QString missionRunCommandLabel(MissionRunCommand command) {
    switch (command) {
    case MissionRunCommand::start:
        return QStringLiteral("開始任務");
    case MissionRunCommand::pause:
        return QStringLiteral("暫停任務");
    case MissionRunCommand::resume:
        return QStringLiteral("繼續任務");
    case MissionRunCommand::terminate:
        return QStringLiteral("返航");
    case MissionRunCommand::guide:
        return QStringLiteral("飛往引導點");
    case MissionRunCommand::changeAltitude:
        return QStringLiteral("變更高度");
    case MissionRunCommand::arm:
        return QStringLiteral("解鎖");
    case MissionRunCommand::disarm:
        return QStringLiteral("上鎖");
    case MissionRunCommand::takeoff:
        return QStringLiteral("起飛");
    case MissionRunCommand::land:
        return QStringLiteral("降落");
    case MissionRunCommand::changeSpeed:
        return QStringLiteral("變更速度");
    }
    return {};
}

// For system 3 and start this gives "#3 號機已接受：開始任務".
QString commandAcceptedMessage(MissionRunCommand command, int systemId) {
    return QStringLiteral("#") + QString::number(systemId) + QStringLiteral(" 號機已接受：") +
           missionRunCommandLabel(command);
}

QString missionRunFailureMessage(const Failure& failure) {
    switch (failure.kind) {
    case FailureKind::CommandDispatch:
        // A dispatch failure wraps the real one, so the text comes from the innermost cause; a
        // wrapped rejection with reason "denied" ends in "機體拒絕執行".
        return failure.cause ? missionRunFailureMessage(*failure.cause) : failure.message;
    case FailureKind::CommandTargetMismatch:
        return QStringLiteral("載具已切換，指令未送出");
    case FailureKind::Link:
        // Link failures are told apart by fragments of their English text. If that wording
        // changes, the raw message is shown instead.
        if (failure.message.contains(QLatin1String("still waiting for COMMAND_ACK"))) {
            return QStringLiteral("上一筆指令還沒有回覆");
        }
        // The core's own text is English; the pilot is told what it means.
        if (failure.message.contains(QLatin1String("is not connected"))) {
            return QStringLiteral("指令未送出：與機體的連線已中斷");
        }
        return failure.message;
    case FailureKind::CommandRejected:
        // A timeout is handled first, because rejectionReasonText() would report it as an unknown
        // result.
        if (failure.reason == QLatin1String("timeout")) {
            return QStringLiteral("任務指令沒有回應：機體未在時限內回覆");
        }
        return QStringLiteral("任務指令被拒絕：") + rejectionReasonText(failure.reason);
    default:
        return failure.message;
    }
}

}  // namespace kestrix
