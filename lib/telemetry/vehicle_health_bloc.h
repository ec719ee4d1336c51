#pragma once

#include <memory>
#include <variant>

#include <qcoro/qcorotask.h>

#include "core/bloc.h"
#include "telemetry/shared_map.h"
#include "telemetry/vehicle_health_repository.h"

namespace kestrix {

// The merged health of every vehicle heard from, by system id. available: false when the
// health reports could not be subscribed to (the core cannot report pre-arm checks).
struct VehicleHealthState {
    SharedMap<int, VehicleHealth> vehicles;
    bool available = true;

    // Null when the vehicle has no entry. Valid as long as this state.
    const VehicleHealth* of(int systemId) const { return vehicles.find(systemId); }

    bool operator==(const VehicleHealthState&) const = default;
};

struct VehicleHealthSubscriptionRequested {
    bool operator==(const VehicleHealthSubscriptionRequested&) const = default;
};

using VehicleHealthEvent = std::variant<VehicleHealthSubscriptionRequested>;

// Entries are never removed; stream errors leave the state as it is.
class VehicleHealthBloc final : public Bloc<VehicleHealthState, VehicleHealthEvent> {
  public:
    explicit VehicleHealthBloc(std::shared_ptr<VehicleHealthRepository> repository);

  private:
    QCoro::Task<void> onSubscriptionRequested(VehicleHealthSubscriptionRequested event,
                                              Emitter<VehicleHealthState> emitter);

    std::shared_ptr<VehicleHealthRepository> _repository;
};

}  // namespace kestrix
