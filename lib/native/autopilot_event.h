#pragma once

#include <QByteArray>
#include <cstdint>

#include "kestrix_core.h"
#include "native/vehicle_id.h"

namespace kestrix {

// One autopilot event: its id and its argument bytes exactly as the vehicle sent them (40
// from the core, trailing zeros included).
struct AutopilotEvent {
    VehicleId vehicle;
    std::uint32_t id = 0;
    QByteArray arguments;

    bool operator==(const AutopilotEvent&) const = default;

    static AutopilotEvent fromNative(const KestrixEvent& record);
};

// An autopilot event as vehicle health takes it; the link is not carried.
struct AutopilotEventModel {
    int systemId = 0;
    std::uint32_t eventId = 0;
    QByteArray arguments;

    bool operator==(const AutopilotEventModel&) const = default;

    static AutopilotEventModel fromNative(const AutopilotEvent& event);
};

}  // namespace kestrix
