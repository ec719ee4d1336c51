/*
 * Sends calibration and factory reset requests through the session's bridges and maps the bridges'
 * events to models. Calibrations run over the calibration bridge, while the reset travels as an
 * ordinary command over the command bridge, so its acknowledgements are read from that bridge's
 * events.
 */
#include "native/sensor_calibration_ffi_data_source.h"

#include "native/map_present.h"

namespace kestrix {

SensorCalibrationFfiDataSource::SensorCalibrationFfiDataSource(std::shared_ptr<KestrixSession> session)
    : _session(std::move(session)) {
    // A throw here fails the construction, so no data source exists without the feature.
    _session->enableCalibration();
}

std::uint64_t SensorCalibrationFfiDataSource::start(int linkId, int systemId, CalibrationType type) {
    // Incremented before use, so the first id is kRequestIdBase + 1; an id whose send throws is
    // not used again.
    const std::uint64_t id = ++_counter;
    // Both enumerations list the calibrations in the same order.
    const CalibrationRequest request{id, static_cast<CalibrationKind>(static_cast<int>(type))};
    _session->calibrationBridge().startCalibration(VehicleId{linkId, systemId, 0}, request);
    return id;
}

void SensorCalibrationFfiDataSource::proceed(int linkId, int systemId) {
    // Carries no request id: the vehicle alone selects the calibration.
    _session->calibrationBridge().proceed(VehicleId{linkId, systemId, 0});
}

void SensorCalibrationFfiDataSource::cancel(int linkId, int systemId) {
    _session->calibrationBridge().cancel(VehicleId{linkId, systemId, 0});
}

Stream<CalibrationProgressModel> SensorCalibrationFfiDataSource::updates() {
    return mapPresent(_session->calibrationBridge().events(), &CalibrationProgressModel::fromNative);
}

std::uint64_t SensorCalibrationFfiDataSource::sendFactoryReset(int linkId, int systemId) {
    const std::uint64_t id = ++_counter;
    const CommandRequest request{id, CommandType::sensorFactoryReset, 0, 0, 0};
    _session->commandBridge().send(VehicleId{linkId, systemId, 0}, request);
    return id;
}

Stream<FactoryResetAckModel> SensorCalibrationFfiDataSource::factoryResetAcks() {
    return mapPresent(_session->commandBridge().events(), &FactoryResetAckModel::fromNative);
}

}  // namespace kestrix
