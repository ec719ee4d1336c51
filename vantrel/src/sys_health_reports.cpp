/*
 * Compares each SYS_STATUS with the last record handed out, not with the last message received, to
 * decide whether the caller gets a new one.
 */
#include "sys_health_reports.h"

namespace vantrel {

std::optional<KestrixSysHealth> SysHealthReports::onSysStatus(const kestrix::mavlink::SysStatus& message,
                                                              TimePoint now) {
    KestrixSysHealth health{};
    health.vehicle = _vehicle;
    health.present = message.onboard_control_sensors_present;
    health.enabled = message.onboard_control_sensors_enabled;
    health.healthy = message.onboard_control_sensors_health;
    const bool changed = !_last || _last->present != health.present || _last->enabled != health.enabled ||
                         _last->healthy != health.healthy;
    if (!changed && now - _lastReport < _refresh) {
        return std::nullopt;
    }
    // Both are stored only on a report, so suppressed repeats do not push the next refresh back.
    _last = health;
    _lastReport = now;
    return health;
}

}  // namespace vantrel
