#pragma once

#include <QWidget>
#include <memory>

#include "core/clock.h"
#include "core/cubit.h"
#include "telemetry/alert_sound.h"
#include "telemetry/critical_alert_sounder.h"
#include "telemetry/telemetry_state.h"

namespace kestrix {

// Wraps the main screen and sounds the alert for vehicles that enter a failsafe, run low on
// battery or drop offline. Only states that replace the vehicle table or the freshness map are
// looked at. Shows nothing of its own.
class CriticalAlertListener : public QWidget {
    Q_OBJECT

  public:
    // Takes `child` over and lays it out to fill this widget.
    CriticalAlertListener(std::shared_ptr<Cubit<TelemetryState>> telemetry, std::shared_ptr<AlertSound> sound,
                          QWidget* child, Clock& clock = systemClock(), QWidget* parent = nullptr);
    ~CriticalAlertListener() override;

    QWidget* child() const { return _child; }

  private:
    void onTelemetry(const TelemetryState& state);

    std::shared_ptr<Cubit<TelemetryState>> _telemetry;
    std::shared_ptr<AlertSound> _sound;
    Clock& _clock;
    QWidget* _child;
    SharedMap<int, DroneStatus> _vehicles;
    SharedMap<int, VehicleFreshness> _freshness;
    std::unique_ptr<CriticalAlertSounder> _sounder;
    Subscription _subscription;
};

}  // namespace kestrix
