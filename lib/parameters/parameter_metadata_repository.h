#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

#include "core/result.h"
#include "parameters/parameter_metadata.h"
#include "parameters/vehicle_target.h"

namespace kestrix {

// The descriptions of one vehicle's parameters, translated.
class ParameterMetadataRepository {
  public:
    // Receives 0 to 1 while a vehicle file arrives.
    using Progress = std::function<void(double)>;

    virtual ~ParameterMetadataRepository() = default;

    // Always a ParameterMetadata failure on failure; never throws.
    virtual QCoro::Task<Result<ParameterMetadata>> load(ParameterMetadataKind kind, Progress onProgress,
                                                        VehicleTarget target) = 0;
};

}  // namespace kestrix
