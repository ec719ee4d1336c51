#pragma once

#include <memory>

#include "core/clock.h"
#include "core/stream.h"
#include "parameters/parameter_set.h"
#include "parameters/vehicle_parameter_data_source.h"

namespace kestrix {

// How one download of a vehicle's parameters is timed: a snapshot at most every
// snapshotInterval while values arrive, and the end after idleLimit without a value.
struct ParameterDownloadTiming {
    Clock::Duration snapshotInterval;
    Clock::Duration idleLimit;
};

// One download of the parameters of (linkId, systemId) as a single-subscription stream of
// snapshots. Nothing is subscribed or sent until the stream is listened to; then it emits the
// empty loading snapshot, asks for the list and collects the vehicle's values, emitting a
// loading snapshot per interval, and ends with one complete or incomplete snapshot. A list
// request refused other than busy gives an error event carrying its Failure, then the final
// incomplete snapshot. Cancelling the subscription stops the download here (the core's own
// list download goes on). Events arrive on later turns of the event loop, in order.
Stream<ParameterSet> parameterDownload(std::shared_ptr<VehicleParameterDataSource> source, int linkId,
                                       int systemId, ParameterDownloadTiming timing, Clock& clock);

}  // namespace kestrix
