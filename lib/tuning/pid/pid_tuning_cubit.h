#pragma once

#include <QMap>
#include <memory>
#include <optional>

#include "core/cubit.h"
#include "core/stream.h"
#include "parameters/vehicle_target.h"
#include "telemetry/telemetry_use_cases.h"
#include "tuning/pid/pid_tuning_state.h"
#include "tuning/telemetry/tuning_samples.h"
#include "tuning/telemetry/tuning_telemetry_repository.h"

namespace kestrix {

// One tuning screen's controller and axis, its live chart of the vehicle's controller telemetry,
// the gain clipboard and, on PX4, the flight-mode switch tied to starting and stopping the chart.
// Gains are written elsewhere. Sample times come from the records, so no clock is needed.
class PidTuningCubit final : public Cubit<PidTuningState> {
  public:
    static constexpr double kHistorySeconds = 180;

    PidTuningCubit(std::shared_ptr<TuningTelemetryRepository> repository, VehicleTarget target,
                   std::shared_ptr<SetFlightMode> setFlightMode = nullptr,
                   std::optional<QList<TuningControllerSpec>> tables = std::nullopt);
    ~PidTuningCubit() override;

    void start();
    void toggleRunning();
    void clear();
    void selectAxis(TuningAxis axis);
    void selectController(TuningController controller);
    void setAutoModeSwitch(bool on);
    void setAutoTuning(bool on);
    // Laid over the clipboard: new names are added, known ones replaced.
    void saveClipboard(const QMap<QString, double>& values);
    // Gives the core back its default telemetry.
    void close() override;

  private:
    void onRecord(const ControllerState& record);
    void onFeedError(const std::exception_ptr& error);
    void requestStream(bool again);
    void changeMode(const QString& name);
    QCoro::Task<void> sendMode(FlightModeChoice mode, QString name);
    void resetChart(PidTuningState& next);

    std::shared_ptr<TuningTelemetryRepository> _repository;
    VehicleTarget _target;
    std::shared_ptr<SetFlightMode> _setFlightMode;
    std::optional<Subscription> _records;
    std::optional<ControllerStream> _selectedStream;
    std::optional<std::int64_t> _startUs;
    std::optional<std::int64_t> _lastUs;
    TuningSampleWindow _window{kHistorySeconds};
    // Cleared when the holder is gone, for mode changes still under way.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace kestrix
