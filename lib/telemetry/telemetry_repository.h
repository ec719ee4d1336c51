#pragma once

#include <qcoro/qcorotask.h>

#include "core/result.h"
#include "core/stream.h"
#include "telemetry/drone_status.h"
#include "telemetry/flight_mode_choice.h"
#include "telemetry/flight_mode_update.h"
#include "telemetry/mission_run_ack.h"
#include "telemetry/mission_run_command.h"

namespace kestrix {

// The one door between the vehicle table and the main native data source for telemetry,
// flight-mode reports, mission-run commands and their acknowledgements. No exception leaves
// it; error events of the streams carry a Failure and do not end them.
class TelemetryRepository {
  public:
    virtual ~TelemetryRepository() = default;

    // Telemetry through a bounded coalescing queue: single listener.
    virtual Result<Stream<DroneStatus>> watchTelemetry() = 0;
    virtual Result<Stream<FlightModeUpdate>> watchFlightMode() = 0;
    virtual Result<Stream<MissionRunAck>> watchMissionRunAcks() = 0;
    // Success means only that the core took the command for sending; the vehicle's answer
    // arrives on watchMissionRunAcks.
    virtual QCoro::Task<Result<void>> sendMissionRun(MissionRunCommand command, int linkId, int systemId,
                                                     double altitude, double latitude, double longitude,
                                                     double speed) = 0;
    // The new mode shows only in a later flight-mode report.
    virtual QCoro::Task<Result<void>> setFlightMode(int linkId, FlightModeChoice mode, int systemId) = 0;
};

}  // namespace kestrix
