/*
 * Turns download and component-metadata requests into calls on the session's FTP bridge, and maps
 * the bridge's two event streams to models. The constructor switches file transfer on before any
 * of these calls can be made. A download's request id links its start, its events and its
 * cancellation.
 */
#include "native/vehicle_file_ffi_data_source.h"

namespace kestrix {

VehicleFileFfiDataSource::VehicleFileFfiDataSource(std::shared_ptr<KestrixSession> session)
    : _session(std::move(session)) {
    _session->enableFileTransfer();
}

std::uint64_t VehicleFileFfiDataSource::startDownload(int linkId, const QString& path, int systemId) {
    // The id is taken before the request is checked: a refused request still used one.
    const std::uint64_t requestId = ++_requestCounter;
    // The counter is raised before use, so the first id is 2^42 + 1. If this call throws, the
    // caller receives no id.
    _session->ftpBridge().download(VehicleId{linkId, systemId, 0}, FtpDownloadRequest{requestId, path});
    return requestId;
}

void VehicleFileFfiDataSource::cancelDownload(std::uint64_t requestId) {
    _session->ftpBridge().cancel(requestId);
}

Stream<FileTransferModel> VehicleFileFfiDataSource::transfers() {
    return _session->ftpBridge().events().map(&FileTransferModel::fromNative);
}

void VehicleFileFfiDataSource::requestComponentMetadata(int linkId, int systemId) {
    _session->ftpBridge().requestComponentMetadata(VehicleId{linkId, systemId, 0});
}

Stream<ComponentMetadataModel> VehicleFileFfiDataSource::componentMetadata() {
    return _session->ftpBridge().componentMetadata().map(&ComponentMetadataModel::fromNative);
}

}  // namespace kestrix
