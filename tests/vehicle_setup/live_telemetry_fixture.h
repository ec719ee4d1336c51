#pragma once

// A hand-fed vehicle table for the radio and flight-mode views.

#include <memory>

#include "vehicle_setup/radio/live_telemetry.h"
#include "vehicle_setup/radio/rc_calibration_types.h"

namespace kestrix::test {

class FakeLiveTelemetry {
  public:
    LiveTelemetry live() {
        return {[this] { return _state; }, _changes.stream()};
    }
    // Vehicle `system` reports these channels (count none: the list's length counts).
    void rc(RcSample channels, int system = 1, std::optional<int> count = std::nullopt) {
        DroneStatus status = entry(system);
        status.rc.channels = std::move(channels);
        status.rc.channelCount = count;
        put(status);
    }
    void mode(const QString& name, AutopilotKind kind, int system = 1) {
        DroneStatus status = entry(system);
        status.flightMode = name;
        status.autopilot = kind;
        put(status);
    }
    void put(DroneStatus status) {
        status.timestamp = ++stamp;  // microseconds; tests may move it on
        _state.vehicles = _state.vehicles.with(status.systemId, status);
        _changes.add(_state);
    }
    // The table has not heard from the vehicle for long enough to call it offline.
    void offline(int system = 1) {
        _state.freshness = _state.freshness.with(system, VehicleFreshness::offline);
        _changes.add(_state);
    }
    const TelemetryState& state() const { return _state; }

  private:
    DroneStatus entry(int system) const {
        if (const DroneStatus* d = _state.vehicles.find(system)) return *d;
        DroneStatus fresh;
        fresh.systemId = system;
        return fresh;
    }

  public:
    std::int64_t stamp = 0;

  private:
    TelemetryState _state;
    StreamController<TelemetryState> _changes{StreamOptions{.broadcast = true, .sync = true}};
};

}  // namespace kestrix::test
