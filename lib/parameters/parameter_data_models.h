#pragma once

#include <QString>
#include <optional>

#include "parameters/parameter_type.h"
#include "parameters/vehicle_identity.h"

namespace kestrix {

// What the parameter data source delivers, each naming its vehicle by (link id, system id).

// One parameter as the vehicle reported it. count is the vehicle's announced total (0 when
// not given).
struct ParamValueModel {
    int linkId = 0;
    int systemId = 0;
    QString name;
    double value = 0.0;
    int count = 0;
    std::optional<int> index;
    std::optional<ParameterType> type;

    bool operator==(const ParamValueModel&) const = default;
};

// The end of a list download; ok when the vehicle's list finished successfully.
struct ParamListDoneModel {
    int linkId = 0;
    int systemId = 0;
    bool ok = false;
    int received = 0;
    int total = 0;

    bool operator==(const ParamListDoneModel&) const = default;
};

// The outcome of one write; value is what the vehicle holds afterwards.
struct ParamWriteModel {
    int linkId = 0;
    int systemId = 0;
    QString name;
    bool ok = false;
    double value = 0.0;

    bool operator==(const ParamWriteModel&) const = default;
};

// A vehicle's identity together with the link it was reported on.
struct VehicleIdentityModel {
    VehicleIdentity identity;
    int linkId = 0;

    bool operator==(const VehicleIdentityModel&) const = default;
};

}  // namespace kestrix
