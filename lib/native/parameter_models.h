#pragma once

#include "native/param_records.h"
#include "native/vehicle_info.h"
#include "parameters/parameter_data_models.h"

namespace kestrix {

// The binding's parameter and identity values as the parameters subsystem takes them; link
// and system id come from the record's vehicle, "ok" is a status of 0.
ParamValueModel paramValueModel(const ParamValue& value);
ParamListDoneModel paramListDoneModel(const ParamListResult& result);
ParamWriteModel paramWriteModel(const ParamWriteResult& result);
// Firmware text from the version word, version text from custom version bytes 2, 1 and 0;
// none of the three version texts without a version.
VehicleIdentityModel vehicleIdentityModel(const VehicleInfo& info);

AutopilotKind toAutopilotKind(AutopilotType type);

}  // namespace kestrix
