/*
 * Builds the health table from the repository's stream: one long-running handler subscribes, then
 * replaces a vehicle's entry whenever its health changes.
 */
#include "telemetry/vehicle_health_bloc.h"

namespace kestrix {

VehicleHealthBloc::VehicleHealthBloc(std::shared_ptr<VehicleHealthRepository> repository)
    : Bloc(VehicleHealthState{}), _repository(std::move(repository)) {
    // The handler stays busy while the stream lasts; restartable lets a new request replace it
    // instead of waiting behind it.
    on<VehicleHealthSubscriptionRequested>(&VehicleHealthBloc::onSubscriptionRequested,
                                           EventConcurrency::restartable);
}

QCoro::Task<void> VehicleHealthBloc::onSubscriptionRequested(VehicleHealthSubscriptionRequested,
                                                             Emitter<VehicleHealthState> emitter) {
    Result<Stream<VehicleHealth>> healths = _repository->watch();
    if (!healths) {
        emitter(VehicleHealthState{{}, false});
        co_return;
    }
    auto onHealth = [emitter](const VehicleHealth& health) {
        const VehicleHealthState& current = emitter.state();
        const VehicleHealth* known = current.of(health.systemId);
        // An equal report is dropped here, before with() builds a new map, so listeners see no
        // needless state.
        if (known && *known == health) return;
        emitter(VehicleHealthState{current.vehicles.with(health.systemId, health), true});
    };
    auto ignoreError = [](std::exception_ptr) {};
    co_await emitter.onEach(std::move(*healths), onHealth, ignoreError);
}

}  // namespace kestrix
