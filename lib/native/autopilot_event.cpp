/*
 * Copies the argument bytes by explicit length, so a zero byte does not end them early, then
 * reduces the vehicle to its system id.
 */
#include "native/autopilot_event.h"

namespace kestrix {

AutopilotEvent AutopilotEvent::fromNative(const KestrixEvent& record) {
    return AutopilotEvent{
        VehicleId::fromNative(record.vehicle), record.id,
        QByteArray(reinterpret_cast<const char*>(record.arguments), sizeof record.arguments)};
}

AutopilotEventModel AutopilotEventModel::fromNative(const AutopilotEvent& event) {
    return AutopilotEventModel{event.vehicle.system, event.id, event.arguments};
}

}  // namespace kestrix
