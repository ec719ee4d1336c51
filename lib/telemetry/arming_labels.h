#pragma once

#include <QColor>
#include <QString>

#include "native/vehicle_sensor.h"
#include "telemetry/arming_readiness.h"
#include "telemetry/vehicle_health.h"

namespace kestrix {

// How a readiness reads on the badge and the dialog's banner.
struct ArmingReadinessLook {
    QString text;
    QColor color;
    QString description;
};

ArmingReadinessLook armingReadinessLook(ArmingReadiness readiness);
QString vehicleSensorLabel(VehicleSensor sensor);
QString healthComponentLabel(HealthComponent component);

}  // namespace kestrix
