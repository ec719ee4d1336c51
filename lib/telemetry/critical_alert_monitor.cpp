/*
 * Turns successive vehicle tables into alerts for changes to the worse. Flags, low-battery marks
 * and freshness are remembered per system id between calls, so a lasting condition is reported
 * once.
 */
#include "telemetry/critical_alert_monitor.h"

namespace kestrix {

std::vector<CriticalAlert> CriticalAlertMonitor::observe(const SharedMap<int, DroneStatus>& vehicles,
                                                         const FreshnessOf& freshnessOf) {
    std::vector<CriticalAlert> alerts;
    for (const auto& [key, status] : vehicles) {
        const int n = status.systemId;

        const auto known = _flags.find(n);
        const std::uint32_t previous = known == _flags.end() ? 0 : known->second;
        _flags[n] = status.failsafeFlags;
        // Keeps only the bits that were not set last time: 0101 followed by 0110 yields 0010. A
        // bit that clears and returns alerts again.
        if (const std::uint32_t newBits = status.failsafeFlags & ~previous; newBits != 0) {
            alerts.push_back({n, CriticalAlertKind::failsafe, failsafeReasonsFromFlags(newBits)});
        }

        if (const auto& remaining = status.battery.remainingPercent) {
            // Between the two thresholds the mark stays as it is, so a wavering reading does not
            // repeat the alert.
            if (*remaining <= kLowBatteryPercent) {
                if (_lowBattery.insert(n).second) alerts.push_back({n, CriticalAlertKind::lowBattery, {}});
            } else if (*remaining > kBatteryRearmPercent) {
                _lowBattery.erase(n);
            }
        }

        const auto seen = _freshness.find(n);
        // An unseen vehicle counts as online, so one first seen offline does alert.
        const VehicleFreshness before = seen == _freshness.end() ? VehicleFreshness::online : seen->second;
        const VehicleFreshness now = freshnessOf(n);
        _freshness[n] = now;
        if (now == VehicleFreshness::offline && before != VehicleFreshness::offline) {
            alerts.push_back({n, CriticalAlertKind::offline, {}});
        }
    }

    // Forgets vehicles that left the table; one that returns starts afresh.
    auto gone = [&vehicles](int systemId) { return !vehicles.contains(systemId); };
    std::erase_if(_flags, [&](const auto& entry) { return gone(entry.first); });
    std::erase_if(_lowBattery, gone);
    std::erase_if(_freshness, [&](const auto& entry) { return gone(entry.first); });
    return alerts;
}

}  // namespace kestrix
