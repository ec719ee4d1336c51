/*
 * Forwards parameter and identity requests to two session bridges and maps their events to the
 * models of the parameter side. The constructor enables the parameters feature first, since both
 * bridges depend on it. Requests return without a result; list values, list ends, write results
 * and identities each arrive on a stream of their own, so listen before requesting.
 */
#include "native/vehicle_parameter_ffi_data_source.h"

#include "native/parameter_models.h"

namespace kestrix {

VehicleParameterFfiDataSource::VehicleParameterFfiDataSource(std::shared_ptr<KestrixSession> session)
    : _session(std::move(session)) {
    _session->enableParameters();
}

void VehicleParameterFfiDataSource::requestParamList(int linkId, int systemId) {
    // Values arrive on paramValues(), while the end of the listing is reported separately on
    // paramListDone().
    _session->paramBridge().requestList(VehicleId{linkId, systemId, 0});
}

Stream<ParamValueModel> VehicleParameterFfiDataSource::paramValues() {
    return _session->paramBridge().events().map(&paramValueModel);
}

Stream<ParamListDoneModel> VehicleParameterFfiDataSource::paramListDone() {
    return _session->paramBridge().listResults().map(&paramListDoneModel);
}

void VehicleParameterFfiDataSource::writeParam(const QString& name, int linkId, int systemId,
                                               ParameterType type, double value) {
    // The outcome is reported on paramWrites(); returning from here does not mean that the vehicle
    // took the value.
    _session->paramBridge().write(VehicleId{linkId, systemId, 0}, name, toParamType(type), value);
}

Stream<ParamWriteModel> VehicleParameterFfiDataSource::paramWrites() {
    return _session->paramBridge().writeResults().map(&paramWriteModel);
}

void VehicleParameterFfiDataSource::requestIdentity(int linkId, int systemId) {
    _session->vehicleInfoBridge().request(VehicleId{linkId, systemId, 0});
}

Stream<VehicleIdentityModel> VehicleParameterFfiDataSource::identities() {
    return _session->vehicleInfoBridge().events().map(&vehicleIdentityModel);
}

VehicleIdentityModel VehicleParameterFfiDataSource::readIdentity(int linkId, int systemId) {
    // Answers at once from what the core holds and asks the vehicle nothing, so the version may be
    // absent until requestIdentity() has been answered.
    return vehicleIdentityModel(_session->vehicleInfoBridge().get(VehicleId{linkId, systemId, 0}));
}

}  // namespace kestrix
