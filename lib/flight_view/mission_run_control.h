#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/clock.h"
#include "core/failure.h"
#include "flight_view/flight_view_bookkeeping.h"
#include "mission/mission_plan.h"
#include "mission/mission_vehicle_run.h"
#include "telemetry/drone_status.h"
#include "telemetry/telemetry_event.h"
#include "telemetry/telemetry_state.h"

namespace kestrix {

// What the operator is told when a pending run command showed no effect in time.
QString missionRunTimeoutText(MissionRunCommand command);

// The run records of the main screen: start, pause, resume and terminate of the selected
// vehicle's mission. A run command counts as done when the vehicle's reported flight mode and
// armed flag show it, so each pending command gets a 5 s timer on the injected clock; the
// acknowledgement only matters when it is a rejection, which clears the pending commands.
// Everything runs on the UI event loop. Works on the screen's bookkeeping, which outlives it.
class MissionRunControl {
  public:
    static constexpr Clock::Duration kEffectTimeout{5000};

    struct Hooks {
        // The screen's current telemetry state.
        std::function<const TelemetryState&()> telemetry;
        std::function<void(TelemetryEvent)> send;
        std::function<void(const QString&)> snack;
        // Redraws what shows the bookkeeping (menu, command bar, map overlays).
        std::function<void()> rebuild;
        // Asks whether the vehicle should end its mission and return; true only for "確定".
        std::function<QCoro::Task<bool>(int systemId)> confirmTerminate;
        // The guided-flight steps of a synchronisation pass, after the run records and the
        // mission tracks.
        std::function<void(const TelemetryState&)> guideSteps;
        // The last step of a synchronisation pass: finished reconnaissance runs are dropped.
        std::function<void(const TelemetryState&)> reconSteps;
        // Whether the vehicle holds the plan on the screen; a start of anything else would fly a
        // route the pilot cannot see. Unset: assumed.
        std::function<bool(int systemId)> vehicleHoldsPlan;
    };

    MissionRunControl(FlightViewBookkeeping& books, Clock& clock, Hooks hooks);
    ~MissionRunControl();
    MissionRunControl(const MissionRunControl&) = delete;
    MissionRunControl& operator=(const MissionRunControl&) = delete;

    // Execution menu: the run row's label and enabled flag, and "終止任務"'s.
    QString runRowLabel() const;
    bool runRowEnabled(const MissionPlan& plan) const;
    bool terminateEnabled() const;
    // "變更高度", "變更速度" and "降落": an armed vehicle with nothing waiting.
    bool armedRowsEnabled() const;

    // The run row's tap: the action of the selected vehicle's phase.
    void onRunTap(const MissionPlan& plan);
    // "終止任務" and the command bar's "返航": asks, checks again, then orders the return.
    QCoro::Task<void> onTerminateTap();

    // Sends the run action of the record's phase for the vehicle. False when nothing was sent.
    bool sendRun(const DroneStatus& vehicle, const MissionVehicleRun& run);
    // Makes the command the vehicle's pending and last command, folds in its current flight
    // mode, stores the record, runs `sameUpdate` before the rebuild, and arms the timer when
    // the command still waits for its effect. True when it does.
    bool beginPending(const DroneStatus& vehicle, MissionRunCommand command,
                      const std::function<void()>& sameUpdate = {});
    // (Re)starts the vehicle's 5 s effect timer.
    void armTimer(int systemId);
    // Clears the pending command of one vehicle, or of all, with their timers.
    void cancelPending(std::optional<int> systemId);

    // Whether the new telemetry state can move a run record or a mission track.
    bool syncNeeded(const TelemetryState& previous, const TelemetryState& next) const;
    // Brings the run records, then mission tracks, guides and reconnaissance runs up to date.
    void sync(const TelemetryState& state);
    // A newly set command failure of the telemetry state holder.
    void onCommandFailure(const Failure& failure);
    // After a dialog: the selection is still the vehicle, else the operator is told.
    bool commandStillAddressedTo(int systemId);

  private:
    // Folds the vehicles' reported modes into the records.
    void applyRuns(const TelemetryState& state);
    void onTimerExpired(int systemId);
    void forgetRefusedCommands(std::optional<int> systemId);

    FlightViewBookkeeping& _books;
    Clock& _clock;
    Hooks _hooks;
    // Lets a coroutine waiting for a dialog notice that the control is gone.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace kestrix
