#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

#include "core/result.h"
#include "core/stream.h"
#include "parameters/parameter_set.h"
#include "parameters/parameter_type.h"
#include "parameters/vehicle_identity.h"

namespace kestrix {

// Downloads, writes and identity of a vehicle's parameters. No exception leaves it: every
// error comes back as a Failure.
class VehicleParameterRepository {
  public:
    virtual ~VehicleParameterRepository() = default;

    // Returns at once: a single-subscription stream of snapshots that starts the download when
    // listened to (see parameterDownload), or the failure of obtaining the data source.
    virtual Result<Stream<ParameterSet>> syncParameters(int linkId, int systemId) = 0;
    // The value the vehicle holds after the write, which may differ from the one sent.
    virtual QCoro::Task<Result<double>> writeParameter(QString name, int linkId, int systemId,
                                                       ParameterType type, double value) = 0;
    // The vehicle's identity, asking the vehicle for its version when the core knows none yet;
    // without version fields when the vehicle does not report one in time.
    virtual QCoro::Task<Result<VehicleIdentity>> getIdentity(int linkId, int systemId) = 0;
};

}  // namespace kestrix
