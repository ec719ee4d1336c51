#pragma once

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "telemetry/drone_status.h"
#include "telemetry/failsafe_reason.h"
#include "telemetry/shared_map.h"
#include "telemetry/vehicle_freshness.h"

namespace kestrix {

enum class CriticalAlertKind {
    failsafe,
    lowBattery,
    offline,
};

// One reason to warn the operator. reasons: the newly set failsafe reasons (failsafe only).
struct CriticalAlert {
    int systemId = 0;
    CriticalAlertKind kind = CriticalAlertKind::failsafe;
    std::vector<FailsafeReason> reasons{};

    bool operator==(const CriticalAlert&) const = default;
};

// Turns successive vehicle tables into the moments worth a sound: a failsafe bit newly set, the
// battery reaching 20 % (again only after it has been above 24 %), a vehicle going offline.
class CriticalAlertMonitor {
  public:
    static constexpr int kLowBatteryPercent = 20;
    static constexpr int kBatteryRearmPercent = 24;

    using FreshnessOf = std::function<VehicleFreshness(int systemId)>;

    // The new alerts of this table, in table order; vehicles no longer in it are forgotten.
    std::vector<CriticalAlert> observe(const SharedMap<int, DroneStatus>& vehicles,
                                       const FreshnessOf& freshnessOf);

  private:
    std::map<int, std::uint32_t> _flags;
    std::set<int> _lowBattery;
    std::map<int, VehicleFreshness> _freshness;
};

}  // namespace kestrix
