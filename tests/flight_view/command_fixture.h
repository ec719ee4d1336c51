#pragma once

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <memory>
#include <vector>

#include "core/bloc.h"
#include "flight_view/command_dialog.h"
#include "flight_view/flight_commands.h"
#include "telemetry/telemetry_event.h"
#include "telemetry/telemetry_state.h"
#include "telemetry_fixture.h"

namespace kestrix::testing_support {

// A telemetry state holder that keeps every command and mode request it is sent.
class RecordingTelemetry : public Bloc<TelemetryState, TelemetryEvent> {
  public:
    RecordingTelemetry() : Bloc(TelemetryState{}) {
        on<TelemetryMissionRunRequested>([this](const TelemetryMissionRunRequested& e,
                                                Emitter<TelemetryState>) { commands.push_back(e); });
        on<TelemetryFlightModeRequested>(
            [this](const TelemetryFlightModeRequested& e, Emitter<TelemetryState>) { modes.push_back(e); });
    }
    void push(TelemetryState state) { emitState(std::move(state)); }

    std::vector<TelemetryMissionRunRequested> commands;
    std::vector<TelemetryFlightModeRequested> modes;
};

// A vehicle on the ground, armed, with home and position: every command may be offered.
inline DroneStatus groundVehicle(int systemId, double altitude = 0.0) {
    DroneStatus status = flyingVehicle(systemId);
    status.position->altitude = altitude;
    status.home = HomePosition{24.78, 120.99, 30.0};
    status.flightMode = QStringLiteral("HOLD");
    status.groundSpeed = 0.0;
    return status;
}

// The command flows over a recording holder, with a screen to parent the dialogs.
struct CommandFlowFixture {
    CommandFlowFixture() {
        commands = std::make_unique<FlightCommands>(
            telemetry, books, &screen,
            FlightCommandHooks{.snack = [this](const QString& text) { snacks.push_back(text); }});
    }

    void show(std::map<int, DroneStatus> vehicles, std::optional<int> selected) {
        telemetry->push(stateWith(std::move(vehicles), selected));
    }
    void select(int systemId) {
        TelemetryState next = telemetry->state();
        next.selectedSystemId = systemId;
        telemetry->push(next);
    }
    // Lets posted events reach the holder.
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    // The open dialog of that type, or null.
    template <typename D>
    D* dialog() const {
        for (D* candidate : screen.findChildren<D*>())
            if (!candidate->isAnswered()) return candidate;
        return nullptr;
    }

    QWidget screen;
    std::shared_ptr<RecordingTelemetry> telemetry = std::make_shared<RecordingTelemetry>();
    FlightViewBookkeeping books;
    std::vector<QString> snacks;
    std::unique_ptr<FlightCommands> commands;
};

}  // namespace kestrix::testing_support
