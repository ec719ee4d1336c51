/*
 * Carries a health report from the core's record to the model and works out from its three masks
 * which sensors have failed.
 */
#include "native/sys_health.h"

namespace kestrix {

SysHealth SysHealth::fromNative(const KestrixSysHealth& record) {
    return SysHealth{VehicleId::fromNative(record.vehicle), record.present, record.enabled, record.healthy};
}

QList<VehicleSensor> SysHealthModel::unhealthySensors() const {
    QList<VehicleSensor> unhealthy;
    for (const auto sensor : allVehicleSensors()) {
        const auto bit = vehicleSensorBit(sensor);
        // With present 7, enabled 3 and health 1, only bit 2 is reported: bit 1 is healthy and bit
        // 4 not enabled.
        if ((present & bit) && (enabled & bit) && !(health & bit)) {
            unhealthy.append(sensor);
        }
    }
    return unhealthy;
}

SysHealthModel SysHealthModel::fromNative(const SysHealth& health) {
    return SysHealthModel{health.vehicle.system, health.present, health.enabled, health.health};
}

}  // namespace kestrix
