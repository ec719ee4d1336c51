/*
 * Builds the telemetry holder over the rig's data source, with one fake clock shared by repository
 * and holder, and runs the event loop until a condition holds or the limit passes.
 */
#include "rig_telemetry.h"

#include "event_wait.h"
#include "telemetry/telemetry_repository_impl.h"

namespace kestrix::e2e {

RigTelemetry::RigTelemetry(LoopbackRig& rig) {
    // The rig owns the data source and outlives the repository.
    const std::shared_ptr<MavlinkDataSource> source{&rig.source(), [](MavlinkDataSource*) {}};
    const auto repository = std::make_shared<TelemetryRepositoryImpl>(source, clock);
    bloc = std::make_shared<TelemetryBloc>(
        std::make_shared<GetTelemetryStream>(repository), std::make_shared<GetFlightModeStream>(repository),
        std::make_shared<SetFlightMode>(repository), std::make_shared<SendMissionRun>(repository),
        std::make_shared<GetMissionRunAckStream>(repository), clock);
}

bool RigTelemetry::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return waitUntil(
        [&] {
            // Flushed before the check, so that done() sees the effect of waits that have just
            // fallen due.
            clock.flush();
            return done();
        },
        limit);
}

}  // namespace kestrix::e2e
