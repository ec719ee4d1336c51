#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/bloc.h"
#include "flight_view/command_bar.h"
#include "flight_view/flight_view_bookkeeping.h"
#include "telemetry/flight_mode_choice.h"
#include "telemetry/telemetry_event.h"
#include "telemetry/telemetry_state.h"

class QWidget;

namespace kestrix {

// What the command flows need of the rest of the main screen.
struct FlightCommandHooks {
    // A snack bar above the head-up strip.
    std::function<void(const QString&)> snack{};
    // The bookkeeping changed: the screen shows it again.
    std::function<void()> rebuild{};
    // Mission-run control: begins the vehicle's pending run for the command as it now reports
    // itself, stores it and arms the 5 s timer when it stays pending; true when it does.
    std::function<bool(const DroneStatus& vehicle, MissionRunCommand command)> beginPendingRun{};
    // Mission-run control: the 5 s timer of a vehicle whose run has a pending command.
    std::function<void(int systemId)> armMissionRunTimer{};
    // Mission-run control: the terminate flow behind "返航".
    std::function<void()> terminateMission{};
    // Reconnaissance runs: a new altitude for a vehicle flying its reconnaissance, paused.
    std::function<void(int systemId, const ReconMission& recon, double altitudeM)> reconAltitudeChange{};
};

// The flight commands of the selected vehicle: what the command bar offers, the questions each
// command asks, and the checks repeated after every question before anything is sent to the
// telemetry state holder. A command addresses the vehicle selected at the tap; when the
// selection changed meanwhile nothing is sent.
class FlightCommands {
  public:
    using TelemetryHolder = Bloc<TelemetryState, TelemetryEvent>;

    FlightCommands(std::shared_ptr<TelemetryHolder> telemetry, FlightViewBookkeeping& bookkeeping,
                   QWidget* dialogParent, FlightCommandHooks hooks);
    ~FlightCommands();
    FlightCommands(const FlightCommands&) = delete;
    FlightCommands& operator=(const FlightCommands&) = delete;

    FlightCommandHooks& hooks() { return _hooks; }

    // Hidden while a mission run is active, except for a vehicle flying a reconnaissance.
    bool showsCommandBar(int systemId) const;
    bool missionRunning(int systemId) const;
    FlightCommandBarContent commandBarContent(const DroneStatus& status, const TelemetryState& state) const;
    FlightCommandActions commandBarActions();

    // A command of the vehicle still waits for its acknowledgement.
    bool ackPending(int systemId) const;
    // The vehicle is still the selected one; otherwise "載具已切換，指令未送出" and false.
    bool commandStillAddressedTo(int systemId);

    QCoro::Task<void> onArmTap();
    QCoro::Task<void> onDisarmTap();
    QCoro::Task<void> onTakeoffTap();
    QCoro::Task<void> onChangeAltitudeTap();
    QCoro::Task<void> onChangeSpeedTap();
    QCoro::Task<void> onLandTap();
    QCoro::Task<void> confirmAndSend(MissionRunCommand command, int systemId, QString label,
                                     std::optional<QString> message = std::nullopt);
    QCoro::Task<void> requestFlightMode(FlightModeChoice choice);

    // Shared with guided flight: false once the screen is gone.
    std::shared_ptr<const bool> shownToken() const { return _shown; }

  private:
    const TelemetryState& state() const { return _telemetry->state(); }
    void send(TelemetryMissionRunRequested event);
    // Begins the pending run of a mission-run command through mission-run control, which
    // keeps the run records and their timers.
    void beginPendingRun(const DroneStatus& vehicle, MissionRunCommand command);

    std::shared_ptr<TelemetryHolder> _telemetry;
    FlightViewBookkeeping& _bookkeeping;
    QWidget* _dialogParent;
    FlightCommandHooks _hooks;
    std::shared_ptr<bool> _shown = std::make_shared<bool>(true);
};

}  // namespace kestrix
