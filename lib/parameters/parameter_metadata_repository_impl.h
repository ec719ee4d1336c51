#pragma once

#include <QFuture>
#include <QHash>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/clock.h"
#include "native/vehicle_file_data_source.h"
#include "parameters/metadata_http_data_source.h"
#include "parameters/parameter_metadata_asset_data_source.h"
#include "parameters/parameter_metadata_cache_data_source.h"
#include "parameters/parameter_metadata_repository.h"

namespace kestrix {

// PX4 descriptions from the file the vehicle names (over MAVLink FTP or HTTP, cached on disk by
// CRC); ArduPilot descriptions from the shipped assets with the defaults the vehicle's
// parameter pack gives. Decoded descriptions are remembered for the life of the process.
class ParameterMetadataRepositoryImpl final : public ParameterMetadataRepository {
  public:
    // Fetches the file data source from the registry at every use; may throw.
    using FileDataSourceProvider = std::function<std::shared_ptr<VehicleFileDataSource>()>;

    static constexpr std::chrono::milliseconds kDownloadTimeout{180000};
    static constexpr std::chrono::milliseconds kComponentMetadataWait{6000};
    // The ArduPilot parameter pack with each parameter's firmware default.
    static constexpr const char* kParamPackPath = "@PARAM/param.pck?withdefaults=1";

    ParameterMetadataRepositoryImpl(std::shared_ptr<ParameterMetadataAssetDataSource> assets,
                                    std::shared_ptr<ParameterMetadataCacheDataSource> cache,
                                    FileDataSourceProvider files, std::shared_ptr<MetadataHttpDataSource> http,
                                    Clock& clock = systemClock());

    QCoro::Task<Result<ParameterMetadata>> load(ParameterMetadataKind kind, Progress onProgress,
                                                VehicleTarget target) override;

    // What loads share; public for the load's own functions only.
    struct Context {
        std::shared_ptr<ParameterMetadataAssetDataSource> assets;
        std::shared_ptr<ParameterMetadataCacheDataSource> cache;
        FileDataSourceProvider files;
        std::shared_ptr<MetadataHttpDataSource> http;
        Clock* clock = nullptr;
        // ArduPilot asset descriptions as decoded (no defaults, untranslated).
        std::map<ParameterMetadataKind, ParameterMetadata> byKind;
        // PX4 descriptions as decoded (untranslated), by the parameter file's CRC.
        QHash<std::int64_t, ParameterMetadata> byCrc;
        // Started by the first load; an empty table when it failed.
        std::optional<QFuture<ParameterTranslations>> translations;
    };

  private:
    std::shared_ptr<Context> _context;
};

}  // namespace kestrix
