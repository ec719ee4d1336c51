#pragma once

#include <memory>
#include <optional>

#include "core/clock.h"
#include "core/cubit.h"
#include "core/stream.h"
#include "parameters/vehicle_target.h"
#include "tuning/autotune/autotune_state.h"
#include "tuning/telemetry/tuning_telemetry_repository.h"

namespace kestrix {

// Runs one vehicle's autotune. The vehicle reports progress only in its answers to the command,
// so the request goes out again every second while the tune runs; five unanswered requests in a
// row end the tune.
class AutotuneCubit final : public Cubit<AutotuneState> {
  public:
    static constexpr int kMaxUnanswered = 5;
    static constexpr Clock::Duration kPollInterval{1000};

    AutotuneCubit(std::shared_ptr<TuningTelemetryRepository> repository, VehicleTarget target,
                  Clock& clock = systemClock());
    ~AutotuneCubit() override;

    // Does nothing while a tune runs.
    void start();
    void close() override;

  private:
    bool sendRequest();
    void onTick();
    void onReply(const AutotuneReply& reply);
    void failWith(AutotuneFailureReason reason, std::optional<Failure> failure = std::nullopt);

    std::shared_ptr<TuningTelemetryRepository> _repository;
    VehicleTarget _target;
    Clock& _clock;
    int _unanswered = 0;
    std::optional<Subscription> _replies;
    TimerHandle _tick;
};

}  // namespace kestrix
