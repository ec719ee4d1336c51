#pragma once

#include <QColor>
#include <QString>

#include "core/status_icon.h"
#include "telemetry/drone_status.h"

namespace kestrix {

// The colour, icon and text of one of a vehicle's GPS, battery or RC state.
struct StatusStyle {
    QColor color;
    StatusIcon icon = StatusIcon::none;
    QString label;

    bool operator==(const StatusStyle&) const = default;
};

StatusStyle gpsStyle(const DroneStatus& status);
StatusStyle batteryStyle(const BatteryStatus& battery);
StatusStyle rcStyle(const DroneStatus& status);

// A readout's colour: the given one, muted while the readout is missing ("—").
QColor mutedWhenMissing(const QString& readout, QRgb present);

}  // namespace kestrix
