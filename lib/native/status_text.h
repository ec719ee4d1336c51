#pragma once

#include <QString>

#include "kestrix_core.h"
#include "native/vehicle_id.h"

namespace kestrix {

// One status text of a vehicle: the sending component, the MAVLink severity (0 emergency ..
// 7 debug) and the text.
struct StatusText {
    VehicleId vehicle;
    int component = 0;
    int severity = 0;
    QString text;

    bool operator==(const StatusText&) const = default;

    static StatusText fromNative(const KestrixStatusText& record);
};

// A status text as the vehicle messages take it; link and sender component are not carried.
struct StatusTextModel {
    int systemId = 0;
    int severity = 0;
    QString text;

    bool operator==(const StatusTextModel&) const = default;

    static StatusTextModel fromNative(const StatusText& text);
};

}  // namespace kestrix
