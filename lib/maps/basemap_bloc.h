#pragma once

#include <memory>
#include <optional>

#include "core/bloc.h"
#include "core/stream.h"
#include "maps/basemap_event.h"
#include "maps/basemap_state.h"
#include "maps/basemap_use_cases.h"

namespace kestrix {

using BasemapHolder = Bloc<BasemapState, BasemapEvents>;

// The operator's choice of base map: saved in the preferences, the offline street map opened
// (and its download started when the pack is missing), and the reasons why a chosen base map
// cannot be shown, in which case every screen shows the satellite map. All events go through
// one queue, one at a time; the download runs outside it on its own subscription.
class BasemapBloc : public BasemapHolder {
  public:
    BasemapBloc(std::shared_ptr<const DownloadOfflineStreetMap> downloadStreetMap,
                std::shared_ptr<const GetSelectedBasemap> getSelected,
                std::shared_ptr<const OpenOfflineStreetMap> openStreetMap,
                std::shared_ptr<const SelectBasemap> select,
                std::optional<Globe3dIssue> globeIssue = std::nullopt);
    ~BasemapBloc() override;

    // Cancels the download subscription, then closes.
    void close() override;

    bool hasDownloadSubscription() const { return _download.isActive(); }

  private:
    QCoro::Task<void> onEvent(BasemapEvent event, Emitter<BasemapState> emitter);
    QCoro::Task<void> onStarted(Emitter<BasemapState> emitter);
    QCoro::Task<void> onSelected(BasemapKind kind, Emitter<BasemapState> emitter);
    QCoro::Task<void> onDownloadProgressed(MapPackDownloadProgress progress, Emitter<BasemapState> emitter);
    void onGlobeFailed(const Emitter<BasemapState>& emitter);
    QCoro::Task<void> openStreetMap(Emitter<BasemapState> emitter, bool downloadIfMissing,
                                    bool operatorAsked);
    void startDownload(const Emitter<BasemapState>& emitter);
    void endDownload();

    std::shared_ptr<const DownloadOfflineStreetMap> _downloadStreetMap;
    std::shared_ptr<const GetSelectedBasemap> _getSelected;
    std::shared_ptr<const OpenOfflineStreetMap> _openStreetMap;
    std::shared_ptr<const SelectBasemap> _select;
    std::optional<Globe3dIssue> _initialGlobeIssue;
    Subscription _download;
    bool _downloadRunning = false;
};

}  // namespace kestrix
