#pragma once

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <memory>
#include <vector>

#include "fake_holders.h"
#include "flight_view/command_dialog.h"
#include "flight_view/flight_commands.h"
#include "telemetry/telemetry_state.h"
#include "telemetry_fixture.h"

namespace kestrix::testing_support {

// A vehicle on the ground, armed, with home and position: every command may be offered.
inline DroneStatus groundVehicle(int systemId, double altitude = 0.0) {
    DroneStatus status = flyingVehicle(systemId);
    status.position->altitude = altitude;
    status.home = HomePosition{24.78, 120.99, 30.0};
    status.flightMode = QStringLiteral("HOLD");
    status.groundSpeed = 0.0;
    return status;
}

// The command flows over a holder that keeps what it is sent, with a screen to parent the dialogs.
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
    std::shared_ptr<FakeTelemetryBloc> telemetry = std::make_shared<FakeTelemetryBloc>();
    FlightViewBookkeeping books;
    std::vector<QString> snacks;
    std::unique_ptr<FlightCommands> commands;
};

}  // namespace kestrix::testing_support
