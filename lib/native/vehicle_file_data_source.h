#pragma once

#include <QString>
#include <cstdint>

#include "core/stream.h"
#include "native/vehicle_file_models.h"

namespace kestrix {

// File downloads from vehicles over MAVLink FTP and their component-metadata answers. Every
// request addresses the vehicle's autopilot (component 0). Used on the event loop only; the
// streams are broadcast and listening to them starts nothing. Errors are the binding's
// exceptions.
class VehicleFileDataSource {
  public:
    virtual ~VehicleFileDataSource() = default;

    // Starts downloading `path` and returns the request id its events carry.
    virtual std::uint64_t startDownload(int linkId, const QString& path, int systemId) = 0;
    virtual void cancelDownload(std::uint64_t requestId) = 0;
    // Progress and end of every download of this data source.
    virtual Stream<FileTransferModel> transfers() = 0;

    // The answer arrives on componentMetadata().
    virtual void requestComponentMetadata(int linkId, int systemId) = 0;
    virtual Stream<ComponentMetadataModel> componentMetadata() = 0;
};

}  // namespace kestrix
