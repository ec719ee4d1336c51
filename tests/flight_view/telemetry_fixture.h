/*
 * Supplies telemetry for tests: flyingVehicle builds a vehicle with fixed readings, stateWith
 * wraps a map of vehicles into a streaming state, and FakeTelemetry emits whatever state it is
 * handed.
 */
#pragma once

#include <cmath>
#include <map>

#include "core/cubit.h"
#include "telemetry/telemetry_state.h"

namespace kestrix::testing_support {

// A telemetry state holder the test drives directly.
class FakeTelemetry : public Cubit<TelemetryState> {
  public:
    FakeTelemetry() : Cubit(TelemetryState{}) {}
    void push(TelemetryState state) { emitState(std::move(state)); }
};

// A flying vehicle with every reading present.
inline DroneStatus flyingVehicle(int systemId) {
    DroneStatus status;
    status.systemId = systemId;
    status.linkId = 1;
    // The id shifts the timestamp and the latitude, so vehicles with different ids never coincide:
    // id 1 is at latitude 24.7879, id 2 at 24.7889.
    status.timestamp = 1000 + systemId;
    status.position = GeoPosition{24.7869 + systemId * 0.001, 120.9972, 52.4};
    // Attitude is given in radians, so 12 degrees becomes about 0.209.
    status.attitude = Attitude{12.0 * M_PI / 180.0, 4.0 * M_PI / 180.0, 0.0};
    status.heading = 87.4;
    status.groundSpeed = 11.6;
    status.airspeed = 12.3;
    status.climbRate = 1.8;
    status.gnss = GnssStatus{14, 0.8, GpsFixQuality::threeD};
    status.battery = BatteryStatus{15.8, 12.4, 76};
    status.rc.rssi = 230;
    status.rc.channelCount = 16;
    status.flightMode = QStringLiteral("MISSION");
    status.autopilot = AutopilotKind::px4;
    status.availableModes = {{"MANUAL", 1}, {"POSCTL", 2}, {"HOLD", 3}, {"MISSION", 4}, {"RTL", 5}};
    status.armed = true;
    return status;
}

// The selected id is not checked against the map, so a test can select a vehicle that is absent,
// or none with nullopt.
inline TelemetryState stateWith(std::map<int, DroneStatus> vehicles, std::optional<int> selected,
                                std::map<int, VehicleFreshness> freshness = {}) {
    TelemetryState state;
    state.status = TelemetryStatus::streaming;
    state.vehicles = SharedMap<int, DroneStatus>(std::move(vehicles));
    state.selectedSystemId = selected;
    state.freshness = SharedMap<int, VehicleFreshness>(std::move(freshness));
    return state;
}

}  // namespace kestrix::testing_support
