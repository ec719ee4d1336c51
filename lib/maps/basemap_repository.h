#pragma once

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/result.h"
#include "core/stream.h"
#include "maps/basemap_kind.h"
#include "maps/basemap_state.h"
#include "maps/map_pack_download_progress.h"

namespace kestrix {

class BasemapRepository {
  public:
    virtual ~BasemapRepository() = default;
    // The saved choice, or none; never fails.
    virtual QCoro::Task<std::optional<BasemapKind>> selected() = 0;
    virtual QCoro::Task<Result<void>> select(BasemapKind kind) = 0;
    virtual QCoro::Task<Result<OpenedStreetMap>> openStreetMap() = 0;
    // Download failures arrive as MapPackDownloadFailed items; the stream reports no errors.
    virtual Stream<MapPackDownloadProgress> downloadStreetMap() = 0;
};

}  // namespace kestrix
