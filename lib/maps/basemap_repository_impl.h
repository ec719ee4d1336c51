#pragma once

#include <QFuture>
#include <QThreadPool>
#include <memory>

#include "maps/basemap_local_data_source.h"
#include "maps/basemap_repository.h"

namespace kestrix {

class MapPackRemoteDataSource;
class VectorTileArchive;

// The saved choice through the preferences file and the offline street map (opening the pack,
// downloading it), with file work on a worker of its own (one operation at a time, in the
// order asked). Without a remote data source a download fails at once.
class BasemapRepositoryImpl : public BasemapRepository {
  public:
    explicit BasemapRepositoryImpl(std::shared_ptr<const BasemapLocalDataSource> local,
                                   std::shared_ptr<MapPackRemoteDataSource> remote = {});
    ~BasemapRepositoryImpl() override;

    QCoro::Task<std::optional<BasemapKind>> selected() override;
    QCoro::Task<Result<void>> select(BasemapKind kind) override;
    // Callers at the same time share one open; a successful open is kept (until a download
    // completes), a failed one is forgotten so that the next call tries again.
    QCoro::Task<Result<OpenedStreetMap>> openStreetMap() override;
    Stream<MapPackDownloadProgress> downloadStreetMap() override;

    static Failure corruptFailure(const QString& path);

  private:
    struct OpenOutcome {
        std::shared_ptr<const VectorTileArchive> archive;
        std::optional<Failure> failure;
    };
    struct Download;
    QCoro::Task<void> runDownload(std::shared_ptr<Download> download);

    std::shared_ptr<const BasemapLocalDataSource> _local;
    std::shared_ptr<MapPackRemoteDataSource> _remote;
    QThreadPool _worker;
    std::shared_ptr<QFuture<OpenOutcome>> _pendingOpen;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace kestrix
