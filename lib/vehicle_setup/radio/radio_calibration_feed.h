#pragma once

#include <optional>

#include "core/stream.h"
#include "telemetry/telemetry_state.h"
#include "vehicle_setup/radio/radio_calibration_cubit.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix {

// Joins the radio calibration to its surroundings while the radio view is up: the vehicle's
// RC samples go to the calibration, and the calibration's running flag and, once it is done,
// its edits go to the setup page as pending changes. Nothing is written to the vehicle here.
class RadioCalibrationFeed {
  public:
    RadioCalibrationFeed(int systemId, Stream<TelemetryState> telemetry, RadioCalibrationCubit& calibration,
                         VehicleConfigBloc& setup);

  private:
    void onTelemetry(const TelemetryState& state);
    void onCalibration(const RadioCalibrationState& state);

    int _systemId;
    RadioCalibrationCubit& _calibration;
    VehicleConfigBloc& _setup;
    std::optional<DroneStatus> _lastEntry;
    bool _wasRunning;
    Subscription _telemetry;
    Subscription _states;
};

}  // namespace kestrix
