/*
 * Limits how often critical alerts sound: observe passes each table to the monitor, then plays at
 * once or sets one timer for the rest of the gap.
 */
#include "telemetry/critical_alert_sounder.h"

#include <chrono>

namespace kestrix {

CriticalAlertSounder::CriticalAlertSounder(std::shared_ptr<AlertSound> sound, Clock& clock,
                                           Clock::Duration minimumGap)
    : _sound(std::move(sound)), _clock(clock), _minimumGap(minimumGap) {}

void CriticalAlertSounder::observe(const SharedMap<int, DroneStatus>& vehicles,
                                   const CriticalAlertMonitor::FreshnessOf& freshnessOf) {
    // Runs before the pending check because the monitor compares successive tables and must see
    // each one.
    const std::vector<CriticalAlert> alerts = _monitor.observe(vehicles, freshnessOf);
    if (alerts.empty() || _pending.isActive()) return;
    const Clock::Duration elapsed =
        _lastSound ? std::chrono::duration_cast<Clock::Duration>(_clock.now() - *_lastSound) : _minimumGap;
    if (elapsed < _minimumGap) {
        // With a gap of 2000 and 500 elapsed, the timer runs for 1500.
        _pending = _clock.singleShot(_minimumGap - elapsed, [this] { play(); });
    } else {
        play();
    }
}

void CriticalAlertSounder::play() {
    _pending.cancel();
    _lastSound = _clock.now();
    _sound->play();
}

}  // namespace kestrix
