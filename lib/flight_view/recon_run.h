#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "flight_view/flight_view_bookkeeping.h"
#include "flight_view/map_overlays.h"
#include "mission/mission_planning_event.h"
#include "mission/mission_planning_state.h"
#include "mission/recon_dialog.h"
#include "mission/recon_mission.h"
#include "core/clock.h"
#include "core/failure.h"
#include "telemetry/drone_status.h"
#include "telemetry/telemetry_event.h"
#include "telemetry/telemetry_state.h"

namespace kestrix {

class MissionRunControl;

// Reconnaissance runs of the main screen: a vehicle on the ground is sent to circle a guide
// point on a racetrack. The operator picks the values in the reconnaissance dialog while a
// dashed preview follows the standoff; the run is uploaded as the vehicle's mission and
// started only once the vehicle accepted the upload. A new reconnaissance altitude re-uploads
// the run so that it goes on after the racetrack point nearest to the vehicle.
class ReconRunControl {
  public:
    using AskSettings = std::function<QCoro::Task<std::optional<ReconSettings>>(
        int systemId, ReconDialog::StandoffChanged onStandoffChanged)>;

    struct Hooks {
        std::function<const TelemetryState&()> telemetry;
        std::function<const MissionPlanningState&()> planning;
        std::function<void(MissionPlanningEvent)> sendPlanning;
        std::function<void(const QString&)> snack;
        // Redraws the overlays, the guide discs and the menus.
        std::function<void()> rebuild;
        // Opens the reconnaissance dialog; completes with none when it was cancelled or its
        // screen went away.
        AskSettings askSettings;
        // The guide point's menu is still shown for this point.
        std::function<bool(int systemId, const GeoCoordinate& point)> guideMenuPointIs;
        // Sends a command through the telemetry state holder (the arming before a start).
        std::function<void(TelemetryEvent)> sendTelemetry;
        // Times the wait for a mode change before arming and for the vehicle's reason after a
        // refused arming. Unset: no waits.
        Clock* clock = nullptr;
        // The id of the newest vehicle message so far (0 without messages).
        std::function<int()> lastMessageId;
        // The vehicle's newest arming problem text among the messages after the given id.
        std::function<std::optional<QString>(int systemId, int afterMessageId)> armingReason;
    };

    ReconRunControl(FlightViewBookkeeping& books, MissionRunControl& runs, Hooks hooks);
    ReconRunControl(const ReconRunControl&) = delete;
    ReconRunControl& operator=(const ReconRunControl&) = delete;

    // A vehicle on the ground with no run going and no reconnaissance upload awaited.
    bool reconAllowed(const DroneStatus& vehicle) const;
    // "偵察" in the guide point's menu.
    QCoro::Task<void> onReconTap(int systemId);
    // The planning state holder finished a reconnaissance upload.
    void onReconUploaded(bool accepted);
    // Forgets runs whose vehicle landed and disarmed with nothing pending.
    void dropFinishedRecons(const TelemetryState& state);
    // The reconnaissance steps of a synchronisation pass: a run waiting for its vehicle to arm
    // starts once it is armed, then finished runs are dropped.
    void sync(const TelemetryState& state);
    // A command of the telemetry state holder failed: a run waiting for its arming is given up.
    void onCommandFailure(const Failure& failure);
    // The vehicle of a run that was uploaded and now waits for its arming before the start.
    std::optional<int> armingFor() const {
        return _arming ? std::optional<int>(_arming->systemId) : std::nullopt;
    }
    // The mode the run waits for before it arms; none when it is not switching.
    std::optional<QString> armingModeSwitch() const { return _arming ? _arming->modeSwitch : std::nullopt; }
    // A new reconnaissance altitude for a vehicle circling its racetrack.
    void changeReconAltitude(const DroneStatus& vehicle, const ReconMission& mission, double altitudeM);

    // The racetracks of the active runs in insertion order, then the preview.
    std::vector<ReconOverlay> overlays() const;
    const std::optional<ReconOverlay>& preview() const { return _preview; }

  private:
    // A run uploaded to a vehicle on the ground: first a mode it may arm in, then the arming,
    // then the start.
    struct ArmingStep {
        int systemId = 0;
        std::optional<QString> modeSwitch;
        // Vehicle messages after this one may tell why an arming was refused.
        int messageMark = 0;
    };

    bool guideMenuPointIs(int systemId, const GeoCoordinate& point) const;
    void setPreview(std::optional<ReconOverlay> preview);
    void giveUpArming(const QString& why);
    void sendArm(const DroneStatus& vehicle);
    void onModeSwitchExpired(int systemId);
    // "#n 號機未解鎖，偵察未開始" with the vehicle's own reason when it gave one.
    void tellRefusal(int systemId, int messageMark, bool waitForReason);

    FlightViewBookkeeping& _books;
    MissionRunControl& _runs;
    Hooks _hooks;
    std::optional<ReconOverlay> _preview;
    // Runs in insertion order; the bookkeeping's map is keyed by system id.
    std::vector<int> _order;
    std::optional<ArmingStep> _arming;
    TimerHandle _armingTimer;
    TimerHandle _reasonTimer;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

// The mode a vehicle on the ground is switched to before a run arms it, when its current mode
// does not allow arming (ArduPilot's AUTO, RTL, LAND…; PX4's RTL, LAND…): GUIDED for ArduPilot,
// HOLD for PX4, when the vehicle offers it. None when it may arm as it is.
std::optional<FlightModeChoice> reconArmingMode(const DroneStatus& vehicle);

// The racetrack point after the one nearest to `position` (geodesic, unrounded; the first of
// equally near points), where an altered run goes on. None for an empty racetrack.
std::optional<int> reconResumeIndex(const std::vector<GeoCoordinate>& racetrack,
                                    const GeoCoordinate& position);

}  // namespace kestrix
