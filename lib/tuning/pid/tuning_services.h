#pragma once

#include <memory>

#include "core/clock.h"
#include "telemetry/telemetry_use_cases.h"
#include "tuning/telemetry/tuning_telemetry_repository.h"

namespace kestrix {

class TelemetryBloc;

// What a tuning page needs from the application to make its state holders: the vehicle's
// controller telemetry, flight-mode changes, the vehicle table (for the current flight mode) and
// the clock of the autotune's polling. Without a repository there is no tuning page.
struct TuningServices {
    std::shared_ptr<TuningTelemetryRepository> repository;
    std::shared_ptr<SetFlightMode> setFlightMode;
    std::shared_ptr<TelemetryBloc> telemetry;  // may be absent: the current mode then reads "—"
    Clock* clock = &systemClock();
};

}  // namespace kestrix
