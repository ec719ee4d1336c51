#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/cubit.h"
#include "parameters/vehicle_maintenance_repository.h"
#include "parameters/vehicle_target.h"
#include "vehicle_setup/radio/radio_display_settings.h"
#include "vehicle_setup/radio/rc_calibrator.h"

namespace kestrix {

struct RadioCalibrationState {
    std::optional<RcCalStep> step;  // none when no run is shown
    std::vector<std::pair<RcFunction, int>> detected;
    bool canProceed = false;
    std::optional<QString> message;
    std::optional<RcCalibrationResult> result;  // only when step is done
    int stickMode = 2;
    bool centeredThrottle = false;

    bool isRunning() const { return step && *step != RcCalStep::done && *step != RcCalStep::failed; }
    bool operator==(const RadioCalibrationState&) const = default;
};

// The radio section's calibration run and the operator's transmitter layout. It tells
// ArduPilot once when a run starts and once when it ends; it writes no parameter.
class RadioCalibrationCubit : public Cubit<RadioCalibrationState> {
  public:
    RadioCalibrationCubit(std::shared_ptr<VehicleMaintenanceRepository> maintenance,
                          std::shared_ptr<RadioDisplaySettingsRepository> settings, VehicleTarget target);

    QCoro::Task<void> load();
    void setStickMode(int mode);
    void setCenteredThrottle(bool value);
    void start(const RcSample& values);
    // Time in microseconds, from the telemetry record.
    void sample(const RcSample& values, std::int64_t timeUs);
    void next();
    void cancel();
    // The vehicle went away: a running run ends as failed so the page is not held waiting for
    // samples that will not come.
    void vehicleLost();
    void dismiss() { cancel(); }
    void close() override;

  private:
    void save();
    void publish();
    void tellVehicle(bool on);

    std::shared_ptr<VehicleMaintenanceRepository> _maintenance;
    std::shared_ptr<RadioDisplaySettingsRepository> _settings;
    VehicleTarget _target;
    std::unique_ptr<RcCalibrator> _run;
    bool _started = false;
};

}  // namespace kestrix
