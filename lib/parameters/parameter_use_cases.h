#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>

#include "core/result.h"
#include "core/stream.h"
#include "parameters/parameter_set.h"
#include "parameters/parameter_type.h"
#include "parameters/vehicle_identity.h"
#include "parameters/vehicle_parameter_repository.h"
#include "parameters/vehicle_target.h"

namespace kestrix {

// The argument of WriteVehicleParameter.
struct WriteParameterParams {
    VehicleTarget target;
    QString name;
    double value = 0.0;
    ParameterType type = kDefaultParameterType;

    bool operator==(const WriteParameterParams&) const = default;
};

class SyncVehicleParameters {
  public:
    explicit SyncVehicleParameters(std::shared_ptr<VehicleParameterRepository> repository)
        : _repository(std::move(repository)) {}
    Result<Stream<ParameterSet>> call(const VehicleTarget& target) const;

  private:
    std::shared_ptr<VehicleParameterRepository> _repository;
};

class GetVehicleIdentity {
  public:
    explicit GetVehicleIdentity(std::shared_ptr<VehicleParameterRepository> repository)
        : _repository(std::move(repository)) {}
    QCoro::Task<Result<VehicleIdentity>> call(VehicleTarget target) const;

  private:
    std::shared_ptr<VehicleParameterRepository> _repository;
};

// Writes one parameter and checks the value the vehicle kept against the one sent (by
// sameParameterValue, the sent value as reference). A different kept value is a
// ParameterMismatch failure: "NAME: sent 1000.0, autopilot kept 1000.002".
class WriteVehicleParameter {
  public:
    explicit WriteVehicleParameter(std::shared_ptr<VehicleParameterRepository> repository)
        : _repository(std::move(repository)) {}
    // The kept value.
    QCoro::Task<Result<double>> call(WriteParameterParams params) const;

  private:
    std::shared_ptr<VehicleParameterRepository> _repository;
};

// The shortest decimal text that reads back to the same value, an integral value with ".0"
// appended: 0.5 -> "0.5", 0 -> "0.0", 1000.002 -> "1000.002".
QString roundTripNumberText(double value);

}  // namespace kestrix
