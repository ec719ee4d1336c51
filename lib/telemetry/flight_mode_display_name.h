#pragma once

#include <QString>

#include "telemetry/autopilot_kind.h"

namespace kestrix {

// The text every screen shows for a flight-mode name: PX4's internal names get a readable
// form; ArduPilot's and unknown autopilots' names are shown as reported.
QString flightModeDisplayName(const QString& name, AutopilotKind autopilot);

}  // namespace kestrix
