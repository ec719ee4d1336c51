#pragma once

#include <memory>
#include <optional>

#include "core/clock.h"
#include "telemetry/alert_sound.h"
#include "telemetry/critical_alert_monitor.h"

namespace kestrix {

// Plays the alert sound for new critical alerts, at most once per gap: an alert inside the gap
// is played when the gap ends, and alerts meanwhile are absorbed into that one sound.
class CriticalAlertSounder {
  public:
    static constexpr Clock::Duration kMinimumGap{2000};

    CriticalAlertSounder(std::shared_ptr<AlertSound> sound, Clock& clock,
                         Clock::Duration minimumGap = kMinimumGap);

    void observe(const SharedMap<int, DroneStatus>& vehicles,
                 const CriticalAlertMonitor::FreshnessOf& freshnessOf);
    // A deferred sound is dropped.
    void dispose() { _pending.cancel(); }

    bool hasPendingSound() const { return _pending.isActive(); }

  private:
    void play();

    std::shared_ptr<AlertSound> _sound;
    Clock& _clock;
    Clock::Duration _minimumGap;
    CriticalAlertMonitor _monitor;
    std::optional<Clock::TimePoint> _lastSound;
    TimerHandle _pending;
};

}  // namespace kestrix
