#pragma once

#include <QString>
#include <optional>

#include "core/failure.h"
#include "mission/mission_plan.h"
#include "mission/mission_run_command.h"

namespace kestrix {

// The next run action offered for a vehicle.
enum class MissionRunPhase {
    start,      // no mission running
    pause,      // mission running
    resume,     // mission paused
    landing,    // landing ordered during the mission
    returning,  // mission terminated, vehicle returning
};

// The run button's text for the phase.
QString missionRunPhaseLabel(MissionRunPhase phase);
// The command the run button sends in the phase.
MissionRunCommand missionRunPhaseCommand(MissionRunPhase phase);

// One vehicle's mission run. A vehicle answers a run command by changing flight mode, so a
// command counts as done when the reported mode shows it, not when it is acknowledged.
struct MissionVehicleRun {
    MissionRunPhase phase = MissionRunPhase::start;
    std::optional<QString> confirmedMode;  // flight mode when the last command was confirmed
    std::optional<MissionRunCommand> pendingCommand;
    // Outlives a cancelled pending state, so a late confirmation still counts.
    std::optional<MissionRunCommand> lastCommand;

    bool operator==(const MissionVehicleRun&) const = default;

    static const MissionVehicleRun& initial();

    MissionVehicleRun beginPending(MissionRunCommand command) const;
    MissionVehicleRun cancelPending() const;
    // The record after the vehicle reported this flight-mode name ("—" while unknown) and
    // armed flag.
    MissionVehicleRun applyStatus(const QString& modeName, bool armed) const;

private:
    MissionVehicleRun confirmed(const QString& modeName, bool armed) const;
};

// Whether the reported flight mode (names compared exactly) and armed flag show the effect of
// the command.
bool missionRunConfirmed(MissionRunCommand command, const QString& modeName, bool armed);

bool missionRunActionEnabled(bool planReady, bool vehicleReady, const MissionVehicleRun& run);
bool changeAltitudeEnabled(bool vehicleReady, bool armed, const MissionVehicleRun& run);

// True when the plan's route or its return leg has at least two points.
bool missionPlanHasRoute(const MissionPlan& plan);

// The operator's name of a command, as the accepted message shows it.
QString missionRunCommandLabel(MissionRunCommand command);
// "#3 號機已接受：降落".
QString commandAcceptedMessage(MissionRunCommand command, int systemId);

// The operator text for a failed mission-run command.
QString missionRunFailureMessage(const Failure& failure);

}  // namespace kestrix
