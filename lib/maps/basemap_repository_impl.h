#pragma once

#include <QThreadPool>
#include <memory>

#include "maps/basemap_local_data_source.h"
#include "maps/basemap_repository.h"

namespace kestrix {

// The saved choice through the preferences file, on a worker of its own (one operation at a
// time, in the order asked). This build has no offline street map: opening it fails with an
// Unsupported failure and a download ends at once with that failure, so every screen shows the
// satellite map in its place and says why.
class BasemapRepositoryImpl : public BasemapRepository {
  public:
    explicit BasemapRepositoryImpl(std::shared_ptr<const BasemapLocalDataSource> local);
    ~BasemapRepositoryImpl() override;

    QCoro::Task<std::optional<BasemapKind>> selected() override;
    QCoro::Task<Result<void>> select(BasemapKind kind) override;
    QCoro::Task<Result<OpenedStreetMap>> openStreetMap() override;
    Stream<MapPackDownloadProgress> downloadStreetMap() override;

    static Failure streetMapUnavailable();

  private:
    std::shared_ptr<const BasemapLocalDataSource> _local;
    QThreadPool _worker;
};

}  // namespace kestrix
