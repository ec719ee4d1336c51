/*
 * Tracks the chosen basemap and whether the offline street map is open, downloading or failed.
 * Events pass through onEvent one after another, and handlers read the state afresh after an await
 * before they change it. The start event restores the saved choice and opens the street map; a
 * missing pack starts a download, whose progress returns as events and whose finish opens the map
 * again. _download and _downloadRunning belong together: startDownload sets them and endDownload
 * clears them, so a second download cannot start beside the first.
 */
#include "maps/basemap_bloc.h"

#include "maps/map_pack_failure_kind.h"

namespace kestrix {

namespace {

BasemapState initialState(std::optional<Globe3dIssue> globeIssue) {
    BasemapState state;
    state.globe3dIssue = globeIssue;
    return state;
}

}  // namespace

BasemapBloc::BasemapBloc(std::shared_ptr<const DownloadOfflineStreetMap> downloadStreetMap,
                         std::shared_ptr<const GetSelectedBasemap> getSelected,
                         std::shared_ptr<const OpenOfflineStreetMap> openStreetMap,
                         std::shared_ptr<const SelectBasemap> select, std::optional<Globe3dIssue> globeIssue)
    : BasemapHolder(initialState(globeIssue)),
      _downloadStreetMap(std::move(downloadStreetMap)),
      _getSelected(std::move(getSelected)),
      _openStreetMap(std::move(openStreetMap)),
      _select(std::move(select)),
      _initialGlobeIssue(globeIssue) {
    // Sequential handling keeps two handlers from interleaving at an await, where one could
    // overwrite the other's state with an older copy.
    on<BasemapEvent>(&BasemapBloc::onEvent, EventConcurrency::sequential);
}

// The download listener captures this, so its subscription must end before the object does.
BasemapBloc::~BasemapBloc() { _download.cancel(); }

void BasemapBloc::close() {
    // Ended before the base class closes, so that the listener does not add events to a closed
    // bloc.
    endDownload();
    BasemapHolder::close();
}

QCoro::Task<void> BasemapBloc::onEvent(BasemapEvent event, Emitter<BasemapState> emitter) {
    if (std::holds_alternative<BasemapStarted>(event.value)) {
        co_await onStarted(emitter);
    } else if (const auto* selected = std::get_if<BasemapSelected>(&event.value)) {
        co_await onSelected(selected->kind, emitter);
    } else if (std::holds_alternative<BasemapStreetMapDownloadRequested>(event.value)) {
        startDownload(emitter);
    } else if (const auto* progressed = std::get_if<BasemapStreetMapDownloadProgressed>(&event.value)) {
        co_await onDownloadProgressed(progressed->progress, emitter);
    } else if (std::holds_alternative<BasemapGlobeFailed>(event.value)) {
        onGlobeFailed(emitter);
    }
}

QCoro::Task<void> BasemapBloc::onStarted(Emitter<BasemapState> emitter) {
    const std::optional<BasemapKind> saved = co_await (*_getSelected)();
    if (emitter.isDone()) co_return;
    if (saved) {
        BasemapState next = emitter.state();
        next.selected = *saved;
        emitter(next);
    }
    // A missing pack is downloaded, but no request is counted, since the operator has not asked
    // for the map here.
    co_await openStreetMap(emitter, true, false);
}

QCoro::Task<void> BasemapBloc::openStreetMap(Emitter<BasemapState> emitter, bool downloadIfMissing,
                                             bool operatorAsked) {
    Result<OpenedStreetMap> opened = co_await (*_openStreetMap)();
    if (emitter.isDone()) co_return;
    BasemapState next = emitter.state();
    bool download = false;
    if (opened) {
        next.streetMap = opened->archive;
        next.streetMapFailure.reset();
    } else {
        next.streetMapFailure = opened.error();
        // Only a missing pack is downloaded; one that exists but cannot be read waits for the
        // operator.
        download = downloadIfMissing && opened.error().kind == FailureKind::MapPack &&
                   opened.error().detailAs<MapPackFailureKind>() == MapPackFailureKind::missing;
    }
    emitter(next);
    if (download) startDownload(emitter);
    // The counter rises after the outcome is in the state, so whoever reacts to it finds the map,
    // the failure or the download already set. The state is read again because startDownload may
    // have emitted a newer one.
    if (operatorAsked) {
        BasemapState asked = emitter.state();
        ++asked.streetMapRequests;
        emitter(asked);
    }
}

QCoro::Task<void> BasemapBloc::onSelected(BasemapKind kind, Emitter<BasemapState> emitter) {
    BasemapState next = emitter.state();
    // Only a load failure is taken back, to the issue given at construction: with none given the
    // globe is free to load again, while a given one stays in force.
    if (kind == BasemapKind::globe3d && next.globe3dIssue == Globe3dIssue::loadFailed) {
        // The globe is to be tried again.
        next.globe3dIssue = _initialGlobeIssue;
    }
    next.selected = kind;
    // Emitted before the map is opened and the choice saved, so the selection shows without
    // waiting for either.
    emitter(next);
    if (kind == BasemapKind::streetOffline && !emitter.state().streetMap) {
        // During a download only the request is counted; onDownloadProgressed opens the map when
        // the download finishes.
        if (!emitter.state().streetMapDownload) {
            co_await openStreetMap(emitter, true, true);
            if (emitter.isDone()) co_return;
        } else {
            BasemapState asked = emitter.state();
            ++asked.streetMapRequests;
            emitter(asked);
        }
    }
    // A failed save keeps the choice for this run only.
    (void)co_await (*_select)(kind);
}

void BasemapBloc::startDownload(const Emitter<BasemapState>& emitter) {
    if (_downloadRunning || emitter.state().streetMap) return;
    BasemapState next = emitter.state();
    // Zero progress marks the download as begun before its first report arrives;
    // onDownloadProgressed ignores running reports while this field is empty.
    next.streetMapDownload = StreetMapDownload{0, 0};
    next.streetMapFailure.reset();
    emitter(next);
    _downloadRunning = true;
    Result<Stream<MapPackDownloadProgress>> stream = (*_downloadStreetMap)();
    if (!stream) {
        // A failed start takes the same path as a later failure: the queued event reaches
        // onDownloadProgressed, which clears _downloadRunning and stores the failure. Until then
        // the flag blocks another start.
        add(BasemapStreetMapDownloadProgressed{MapPackDownloadFailed{stream.error()}});
        return;
    }
    _download = stream->listen(
        [this](const MapPackDownloadProgress& item) { add(BasemapStreetMapDownloadProgressed{item}); });
}

QCoro::Task<void> BasemapBloc::onDownloadProgressed(MapPackDownloadProgress progress,
                                                    Emitter<BasemapState> emitter) {
    if (const auto* running = std::get_if<MapPackDownloadRunning>(&progress)) {
        // A running report still queued after the download ended must not bring the progress back.
        if (!emitter.state().streetMapDownload) co_return;
        BasemapState next = emitter.state();
        next.streetMapDownload = StreetMapDownload{running->received, running->total};
        emitter(next);
    } else if (std::holds_alternative<MapPackDownloadFinished>(progress)) {
        endDownload();
        BasemapState next = emitter.state();
        next.streetMapDownload.reset();
        emitter(next);
        // Downloading is switched off here; otherwise a pack still missing after a finished
        // download would start the next one, over and over.
        co_await openStreetMap(emitter, false, false);
    } else if (const auto* failed = std::get_if<MapPackDownloadFailed>(&progress)) {
        endDownload();
        BasemapState next = emitter.state();
        next.streetMapDownload.reset();
        next.streetMapFailure = failed->failure;
        emitter(next);
    }
}

void BasemapBloc::onGlobeFailed(const Emitter<BasemapState>& emitter) {
    // The first issue stands: further failures are neither stored nor counted until onSelected
    // takes a load failure back.
    if (emitter.state().globe3dIssue) return;
    BasemapState next = emitter.state();
    next.globe3dIssue = Globe3dIssue::loadFailed;
    ++next.globeFailures;
    emitter(next);
}

void BasemapBloc::endDownload() {
    _download.cancel();
    _downloadRunning = false;
}

}  // namespace kestrix
