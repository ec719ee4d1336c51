/*
 * Turns the native layer's parameter and vehicle records into the application's models. Each
 * vehicle id is split into link and system, native enumerations become the application's own, and
 * raw statuses shrink to a success flag.
 */
#include "native/parameter_models.h"

namespace kestrix {

ParamValueModel paramValueModel(const ParamValue& value) {
    ParamValueModel model;
    model.linkId = value.vehicle.link;
    model.systemId = value.vehicle.system;
    model.name = value.name;
    model.value = value.value;
    model.count = value.count;
    model.index = value.index;
    // Without a reported type the model keeps its own default.
    if (value.type) model.type = toParameterType(*value.type);
    return model;
}

ParamListDoneModel paramListDoneModel(const ParamListResult& result) {
    // Only status 0 gives true; which other code ended the download is lost here.
    return ParamListDoneModel{result.vehicle.link, result.vehicle.system, result.status == 0, result.received,
                              result.total};
}

ParamWriteModel paramWriteModel(const ParamWriteResult& result) {
    return ParamWriteModel{result.vehicle.link, result.vehicle.system, result.name, result.status == 0,
                           result.value};
}

AutopilotKind toAutopilotKind(AutopilotType type) {
    switch (type) {
        case AutopilotType::arduPilot:
            return AutopilotKind::arduPilot;
        case AutopilotType::px4:
            return AutopilotKind::px4;
        // Leaves the switch to share the final return with values outside the enumeration.
        case AutopilotType::unknown:
            break;
    }
    return AutopilotKind::unknown;
}

VehicleIdentityModel vehicleIdentityModel(const VehicleInfo& info) {
    VehicleIdentity identity;
    identity.systemId = info.vehicle.system;
    identity.autopilot = toAutopilotKind(info.autopilot);
    identity.vehicleType = info.vehicleType;
    if (info.firmwareVersion) identity.firmwareVersion = info.firmwareVersion->text();
    if (info.customVersion) {
        const auto& bytes = *info.customVersion;
        // The bytes are stored lowest part first, so they are read backwards: 3, 5, 1 in bytes[0]
        // to bytes[2] give "1.5.3".
        identity.customVersion = QStringLiteral("%1.%2.%3").arg(bytes[2]).arg(bytes[1]).arg(bytes[0]);
    }
    identity.customVersionText = info.flightCustomVersionText();
    return VehicleIdentityModel{identity, info.vehicle.link};
}

}  // namespace kestrix
