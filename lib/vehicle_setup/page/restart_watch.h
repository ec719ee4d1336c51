#pragma once

#include <QObject>

#include "core/stream.h"
#include "vehicle_setup/radio/live_telemetry.h"

namespace kestrix {

class VehicleConfigBloc;

// After the vehicle accepted a reboot, reads its parameters again once it is back: it has been
// away (starting up, as its heartbeat says, or silent long enough to turn stale) and is now heard
// again, started. A vehicle that never went away leaves the page as it is.
class RestartWatch final : public QObject {
    Q_OBJECT
  public:
    RestartWatch(VehicleConfigBloc& bloc, LiveTelemetry telemetry, QObject* parent = nullptr);

  private:
    void follow(const TelemetryState& telemetry);

    VehicleConfigBloc& _bloc;
    bool _away = false;
    Subscription _setup;
    Subscription _telemetry;
};

}  // namespace kestrix
