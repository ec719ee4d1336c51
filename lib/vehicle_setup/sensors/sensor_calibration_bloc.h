#pragma once

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/bloc.h"
#include "core/failure.h"
#include "vehicle_setup/sensors/sensor_calibration_repository.h"

namespace kestrix {

enum class FactoryResetStatus { idle, sending, done, failed };

inline constexpr int kCalibrationMessageLimit = 200;

struct SensorCalibrationState {
    VehicleTarget target;
    std::optional<CalibrationProgress> progress;
    std::vector<CalibrationMessage> messages;  // oldest first, at most 200
    std::optional<Failure> actionFailure;      // of the last start, proceed, cancel or watch
    std::optional<CalibrationType> failedStart;
    bool cancelRequested = false;
    FactoryResetStatus factoryReset = FactoryResetStatus::idle;
    std::optional<Failure> factoryResetFailure;

    bool isRunning() const { return progress && !progress->isFinal(); }
    bool operator==(const SensorCalibrationState&) const = default;
};

struct SensorCalibrationWatchStarted {
    bool operator==(const SensorCalibrationWatchStarted&) const = default;
};
struct SensorCalibrationStartRequested {
    CalibrationType type = CalibrationType::gyro;
    bool operator==(const SensorCalibrationStartRequested&) const = default;
};
struct SensorCalibrationProceedRequested {
    bool operator==(const SensorCalibrationProceedRequested&) const = default;
};
struct SensorCalibrationCancelRequested {
    bool operator==(const SensorCalibrationCancelRequested&) const = default;
};
struct SensorCalibrationDismissed {
    bool operator==(const SensorCalibrationDismissed&) const = default;
};
struct SensorFactoryResetRequested {
    bool operator==(const SensorFactoryResetRequested&) const = default;
};

using SensorCalibrationEvent =
    std::variant<SensorCalibrationWatchStarted, SensorCalibrationStartRequested, SensorCalibrationProceedRequested,
                 SensorCalibrationCancelRequested, SensorCalibrationDismissed, SensorFactoryResetRequested>;

// One sensor calibration at a time for the setup page's vehicle, its progress and the
// autopilot's messages, and the sensor factory reset.
class SensorCalibrationBloc : public Bloc<SensorCalibrationState, SensorCalibrationEvent> {
  public:
    SensorCalibrationBloc(std::shared_ptr<SensorCalibrationRepository> repository, VehicleTarget target);
    // Cancels a running calibration on the vehicle first, unless a cancel is already out.
    void close() override;

  private:
    QCoro::Task<void> onWatch(const SensorCalibrationWatchStarted&, Emitter<SensorCalibrationState> emitter);
    void onStart(const SensorCalibrationStartRequested& event, Emitter<SensorCalibrationState> emitter);
    void onProceed(const SensorCalibrationProceedRequested&, Emitter<SensorCalibrationState> emitter);
    void onCancel(const SensorCalibrationCancelRequested&, Emitter<SensorCalibrationState> emitter);
    void onDismissed(const SensorCalibrationDismissed&, Emitter<SensorCalibrationState> emitter);
    QCoro::Task<void> onFactoryReset(const SensorFactoryResetRequested&, Emitter<SensorCalibrationState> emitter);

    std::shared_ptr<SensorCalibrationRepository> _repository;
};

// The state after one progress update: updates of another request or after the final one
// change nothing.
SensorCalibrationState applyCalibrationUpdate(SensorCalibrationState state, const CalibrationProgress& update);

}  // namespace kestrix
