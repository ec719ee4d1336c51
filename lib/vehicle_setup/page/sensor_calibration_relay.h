#pragma once

#include "core/stream.h"
#include "vehicle_setup/sensors/sensor_calibration_bloc.h"

namespace kestrix {

class VehicleConfigBloc;

// Tells the setup state holder when a sensor calibration runs, and asks it to read the
// parameters again once a calibration has succeeded or a factory reset is done (both change
// parameters on the vehicle). A calibration that fails or is cancelled only clears the flag.
class SensorCalibrationRelay {
  public:
    SensorCalibrationRelay(SensorCalibrationBloc& sensors, VehicleConfigBloc& setup);

  private:
    void onState(const SensorCalibrationState& state);

    VehicleConfigBloc& _setup;
    bool _active;
    FactoryResetStatus _reset;
    Subscription _states;
};

}  // namespace kestrix
