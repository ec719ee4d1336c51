#pragma once

#include "kestrix_core.h"

namespace vantrel {

// What the core reports to the application. The core's implementation copies each into a
// record for the installed callback.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void linkStatus(const KestrixLinkStatus& status) = 0;
    virtual void telemetry(const KestrixVehicleState& state) = 0;
    virtual void rcChannels(const KestrixRcChannels& channels) = 0;
    virtual void flightMode(const KestrixFlightModeInfo& info) = 0;
    virtual void commandAck(const KestrixCommandAck& ack) = 0;
};

}  // namespace vantrel
