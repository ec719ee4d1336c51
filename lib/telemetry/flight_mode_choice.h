#pragma once

#include <QString>

namespace kestrix {

// One selectable flight mode: the name as the vehicle reports it and the autopilot's custom
// mode number. The element of a vehicle's available modes and the argument of every
// flight-mode request.
struct FlightModeChoice {
    QString name;
    int customMode = 0;

    bool operator==(const FlightModeChoice&) const = default;
};

}  // namespace kestrix
