#pragma once

#include <cstdint>
#include <memory>

#include "native/kestrix_session.h"
#include "native/vehicle_file_data_source.h"

namespace kestrix {

// Vehicle files and component metadata over the native session. Keeps only its request
// counter, which starts at 2^42 so its ids never meet the other data sources'.
class VehicleFileFfiDataSource final : public VehicleFileDataSource {
  public:
    static constexpr std::uint64_t kRequestIdBase = std::uint64_t{1} << 42;

    // Switches the session's file transfer on; throws KestrixUnsupportedException when the
    // loaded core lacks it.
    explicit VehicleFileFfiDataSource(std::shared_ptr<KestrixSession> session);

    std::uint64_t startDownload(int linkId, const QString& path, int systemId) override;
    void cancelDownload(std::uint64_t requestId) override;
    Stream<FileTransferModel> transfers() override;

    void requestComponentMetadata(int linkId, int systemId) override;
    Stream<ComponentMetadataModel> componentMetadata() override;

  private:
    std::shared_ptr<KestrixSession> _session;
    std::uint64_t _requestCounter = kRequestIdBase;
};

}  // namespace kestrix
