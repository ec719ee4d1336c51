#pragma once

#include <cstdint>
#include <optional>

#include "clock.h"
#include "kestrix_core.h"
#include "mavlink/frame.h"
#include "vehicle_registry.h"

namespace vantrel {

// Builds one vehicle's telemetry record from its autopilot's messages and says when a new
// record is due: after something changed, at most once per `minInterval`, so a vehicle that
// streams fast is coalesced and a silent one yields nothing. Every record gets a time stamp
// later than the one before.
class TelemetryAssembler {
public:
    explicit TelemetryAssembler(KestrixVehicleId id, Duration minInterval = std::chrono::milliseconds(20));

    void onHeartbeat(const Vehicle& vehicle, std::int32_t standardMode);
    // A frame of the vehicle's autopilot; false when it carries nothing this record holds.
    bool onFrame(const kestrix::mavlink::Frame& frame);

    // The raw RC record after an RC_CHANNELS, once.
    std::optional<KestrixRcChannels> takeRcChannels();
    // The record to deliver now, if one is due. `wallMicros`: the current time in microseconds.
    std::optional<KestrixVehicleState> poll(TimePoint now, std::int64_t wallMicros);

    // What the command mapping needs to know.
    std::optional<double> latitude() const;
    std::optional<double> longitude() const;
    std::optional<double> homeAltitude() const;  // above sea level
    std::uint8_t vtolState() const { return _vtolState; }

private:
    void onSysStatus(const kestrix::mavlink::Frame& frame);
    void onBatteryStatus(const kestrix::mavlink::Frame& frame);
    void onRcChannels(const kestrix::mavlink::Frame& frame);

    KestrixVehicleState _state{};
    Duration _minInterval;
    bool _changed = false;
    std::optional<TimePoint> _lastDelivery;
    std::int64_t _lastStamp = 0;
    std::uint32_t _statusFlags = 0;   // critical, emergency (heartbeat)
    std::uint32_t _sensorFlags = 0;   // rc, gps, battery (system status)
    std::uint32_t _batteryFlags = 0;  // battery (battery status)
    bool _batteryStatusSeen = false;  // battery status takes over from system status
    std::uint8_t _vtolState = 0;
    std::optional<KestrixRcChannels> _rc;
};

}  // namespace vantrel
