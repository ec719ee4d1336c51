#pragma once

#include <functional>
#include <memory>

#include "native/autopilot_event_data_source.h"
#include "native/sys_health_data_source.h"
#include "telemetry/vehicle_health_repository.h"

namespace kestrix {

// Merges the system status (sensor health and the pre-arm bit) with PX4's arming-check and
// health summaries.
class VehicleHealthRepositoryImpl final : public VehicleHealthRepository {
  public:
    // Lookups of the data sources, made when watching starts; they may throw.
    using SysHealthLookup = std::function<std::shared_ptr<SysHealthDataSource>()>;
    using EventLookup = std::function<std::shared_ptr<AutopilotEventDataSource>()>;

    // Without an event lookup (or when it fails) readiness rests on the pre-arm bit alone.
    explicit VehicleHealthRepositoryImpl(SysHealthLookup sysHealth, EventLookup events = {});

    // A failure when the system-status source cannot be had. The stream is broadcast; it
    // listens to its sources from its first listener on and ends when its last listener goes.
    Result<Stream<VehicleHealth>> watch() override;

  private:
    SysHealthLookup _sysHealth;
    EventLookup _events;
};

}  // namespace kestrix
