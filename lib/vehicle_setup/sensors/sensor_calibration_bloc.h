#pragma once

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/bloc.h"
#include "core/clock.h"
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
    // The vehicle's own word that it must restart before it arms again (ArduPilot after a
    // cancelled compass calibration), until the page restarts it.
    std::optional<CalibrationMessage> rebootNotice;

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
// The page restarts the vehicle: what it said about needing a restart no longer holds.
struct SensorCalibrationRebootRequested {
    bool operator==(const SensorCalibrationRebootRequested&) const = default;
};
// The vehicle stopped reporting (telemetry reads it offline).
struct SensorCalibrationVehicleLost {
    bool operator==(const SensorCalibrationVehicleLost&) const = default;
};

using SensorCalibrationEvent =
    std::variant<SensorCalibrationWatchStarted, SensorCalibrationStartRequested, SensorCalibrationProceedRequested,
                 SensorCalibrationCancelRequested, SensorCalibrationDismissed, SensorFactoryResetRequested,
                 SensorCalibrationVehicleLost, SensorCalibrationRebootRequested>;

// One sensor calibration at a time for the setup page's vehicle, its progress and the
// autopilot's messages, and the sensor factory reset. A run never outlives its vehicle: it ends
// here as link lost when the vehicle goes offline, and as cancelled when a cancel goes
// unanswered, so the page it locks is always freed.
class SensorCalibrationBloc : public Bloc<SensorCalibrationState, SensorCalibrationEvent> {
  public:
    static constexpr Clock::Duration kCancelAnswerWait{3000};

    SensorCalibrationBloc(std::shared_ptr<SensorCalibrationRepository> repository, VehicleTarget target,
                          Clock& clock = systemClock());
    // Cancels a running calibration on the vehicle first, unless a cancel is already out.
    void close() override;

  private:
    QCoro::Task<void> onWatch(const SensorCalibrationWatchStarted&, Emitter<SensorCalibrationState> emitter);
    void onStart(const SensorCalibrationStartRequested& event, Emitter<SensorCalibrationState> emitter);
    void onProceed(const SensorCalibrationProceedRequested&, Emitter<SensorCalibrationState> emitter);
    void onCancel(const SensorCalibrationCancelRequested&, Emitter<SensorCalibrationState> emitter);
    void onDismissed(const SensorCalibrationDismissed&, Emitter<SensorCalibrationState> emitter);
    QCoro::Task<void> onFactoryReset(const SensorFactoryResetRequested&, Emitter<SensorCalibrationState> emitter);
    void onVehicleLost(const SensorCalibrationVehicleLost&, Emitter<SensorCalibrationState> emitter);
    void onRebootRequested(const SensorCalibrationRebootRequested&, Emitter<SensorCalibrationState> emitter);
    // Keeps the vehicle's "requires reboot" texts.
    void watchVehicleTexts();
    // Ends the run with `requestId` here, as the core would, unless it has ended already.
    void endLocally(std::uint64_t requestId, CalibrationPhase phase, CalibrationFailureReason reason);

    std::shared_ptr<SensorCalibrationRepository> _repository;
    Clock& _clock;
    TimerHandle _cancelWait;
    Subscription _texts;
};

// The state after one progress update: updates of another request or after the final one
// change nothing.
SensorCalibrationState applyCalibrationUpdate(SensorCalibrationState state, const CalibrationProgress& update);

}  // namespace kestrix
