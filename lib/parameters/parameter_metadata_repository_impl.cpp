/*
 * Loads a vehicle's parameter descriptions, translates them and returns them as a Result.
 * loadTranslated picks one of two chains: for PX4 the vehicle says where its metadata lies and two
 * files are followed in turn; for ArduPilot a bundled set is joined with defaults downloaded from
 * the vehicle. PX4 files also pass through the disk cache and a CRC check in fetch. The coroutines
 * share one Context with the data sources, the in-memory memos and the translation table. Expected
 * failures travel as MetadataError with operator text, and load turns exceptions into a Failure.
 */
#include "parameters/parameter_metadata_repository_impl.h"

#include <qcoro/qcorofuture.h>

#include <QLoggingCategory>
#include <QPromise>
#include <QUrl>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/map_transport_error.h"
#include "core/worker_task.h"
#include "native/awaited_reply.h"
#include "native/component_metadata.h"
#include "parameters/param_pack.h"
#include "parameters/parameter_metadata_decoding.h"

namespace kestrix {

Q_LOGGING_CATEGORY(lcParameterMetadata, "parameters.metadata")

namespace {

using Context = ParameterMetadataRepositoryImpl::Context;
using Progress = ParameterMetadataRepository::Progress;

// A failure of a load that carries its operator text.
class MetadataError : public std::runtime_error {
  public:
    explicit MetadataError(const QString& message)
        : std::runtime_error(message.toStdString()), _message(message) {}
    const QString& message() const { return _message; }

  private:
    // Kept beside the what() text so that load can hand the operator the message without
    // converting it back.
    QString _message;
};

QString textOf(const std::exception& error) { return QString::fromUtf8(error.what()); }

MetadataError transportError(const std::exception_ptr& error) {
    return MetadataError(mapTransportError(error).message);
}

// The provider is asked anew for each vehicle exchange, and whatever it throws becomes a
// MetadataError, so callers have one type to handle.
std::shared_ptr<VehicleFileDataSource> fileDataSource(const Context& context) {
    try {
        return context.files();
    } catch (...) {
        throw transportError(std::current_exception());
    }
}

// Bytes fetched for a location and whether they match its CRC.
struct Fetched {
    QByteArray bytes;
    // Also false when the location gave no CRC that can be checked.
    bool matchesCrc = false;
};

// Whether the bytes carry the location's CRC; worked out on a worker, as it may decompress.
QCoro::Task<bool> matches(QByteArray bytes, ComponentMetadataLocation location, CrcCovers covers) {
    // Only 1 to UINT32_MAX can be compared, which also makes the cast below lossless. With any
    // other value the file counts as unverified, so fetch neither takes it from the cache nor
    // stores it there.
    if (!location.fileCrc || *location.fileCrc <= 0 || *location.fileCrc > UINT32_MAX) co_return false;
    const auto crc = static_cast<std::uint32_t>(*location.fileCrc);
    auto checking = startOnWorker([bytes = std::move(bytes), crc, covers] { return matchesCrc(bytes, crc, covers); });
    const bool same = co_await awaitWorker(std::move(checking));
    co_return same;
}

QCoro::Task<ComponentMetadataModel> componentMetadata(std::shared_ptr<Context> context, VehicleTarget target) {
    auto files = fileDataSource(*context);
    auto reply = std::make_shared<AwaitedReply<ComponentMetadataModel>>();
    // Listening before the request goes out, so an immediate answer is not missed.
    Subscription answers = files->componentMetadata().listen(
        [reply, target](const ComponentMetadataModel& model) {
            // The stream can carry answers of other vehicles, so only one with the target's link
            // and system completes the reply.
            if (model.linkId == target.linkId && model.systemId == target.systemId) reply->complete(model);
        },
        [reply](std::exception_ptr error) { reply->fail(std::move(error)); });
    try {
        // A request that throws ends the load at once, without waiting out the time limit.
        files->requestComponentMetadata(target.linkId, target.systemId);
    } catch (...) {
        throw transportError(std::current_exception());
    }
    auto wait = AwaitedReply<ComponentMetadataModel>::within(
        reply, *context->clock, ParameterMetadataRepositoryImpl::kComponentMetadataWait);
    const std::optional<ComponentMetadataModel> answer = co_await wait;
    // No answer in time, a refusal and an empty URI all end the same way, so callers of this
    // coroutine can rely on a non-empty uri.
    if (!answer || !answer->ok || answer->uri.isEmpty()) {
        throw MetadataError(QStringLiteral("飛控沒有回報參數說明的位置。"));
    }
    co_return *answer;
}

// One file from the vehicle over MAVLink FTP.
struct DownloadState {
    // Unset until startDownload returns; the listener uses this to tell whether an event can be
    // matched yet.
    std::optional<std::uint64_t> requestId;
    // Events that arrived before the request id was known, in order of arrival.
    std::vector<FileTransferModel> held;
    std::shared_ptr<AwaitedReply<FileTransferModel>> reply = std::make_shared<AwaitedReply<FileTransferModel>>();
    Progress onProgress;

    // Needs requestId to be set, since it is dereferenced unchecked. Events of other transfers are
    // ignored, and a finished one completes the reply whether it succeeded or not; download tells
    // the two apart by the data.
    void handle(const FileTransferModel& event) {
        if (event.requestId != *requestId) return;
        if (event.done) {
            reply->complete(event);
        } else if (event.total > 0 && onProgress) {
            // A total of 0 is left out above, so there is no division by zero. 50 of 200 bytes
            // reports 0.25, while 200 of 200 reports 0.99: the final 1.0 is left to download, once
            // it holds the data.
            onProgress(std::clamp(static_cast<double>(event.received) / event.total, 0.0, 0.99));
        }
    }
};

// Listens first, starts the transfer, replays the events that came too early, then waits for the
// end or the time limit. The state is shared with the listeners, so it stays valid for them while
// this coroutine is suspended.
QCoro::Task<QByteArray> download(std::shared_ptr<Context> context, VehicleTarget target, QString path,
                                 Progress onProgress) {
    auto files = fileDataSource(*context);
    auto state = std::make_shared<DownloadState>();
    state->onProgress = std::move(onProgress);
    Subscription events = files->transfers().listen(
        [state](const FileTransferModel& event) {
            // Events may arrive while startDownload is still running, before there is an id to
            // compare. Dropping them could lose the end of a short transfer and leave the wait to
            // time out.
            if (state->requestId) state->handle(event);
            else state->held.push_back(event);
        },
        [state](std::exception_ptr error) { state->reply->fail(std::move(error)); });
    try {
        state->requestId = files->startDownload(target.linkId, path, target.systemId);
    } catch (...) {
        throw transportError(std::current_exception());
    }
    // The id is known now, so the early events go through the same filter as later ones. This
    // happens before the wait, as one of them may already complete the reply.
    for (const FileTransferModel& event : std::exchange(state->held, {})) state->handle(event);
    auto wait = AwaitedReply<FileTransferModel>::within(state->reply, *context->clock,
                                                        ParameterMetadataRepositoryImpl::kDownloadTimeout);
    const std::optional<FileTransferModel> end = co_await wait;
    // Stops listening before the result is reported, so that no late progress event follows the
    // final 1.0.
    events.cancel();
    if (!end) {
        try {
            // Cancelling is best effort: an exception here is swallowed so that the operator still
            // sees the timeout as the cause.
            files->cancelDownload(*state->requestId);
        } catch (...) {
        }
        throw MetadataError(QStringLiteral("下載逾時。"));
    }
    // A finished transfer without data is a failed one; its own error text is preferred to the
    // general one.
    if (!end->data) throw MetadataError(end->error.value_or(QStringLiteral("下載失敗")));
    if (state->onProgress) state->onProgress(1.0);
    co_return *end->data;
}

// Picks the transport by the URI: one that ftpPathOf recognises is downloaded from the vehicle,
// otherwise it has to be http or https. Only the vehicle download reports progress; onProgress is
// not used for HTTP.
QCoro::Task<QByteArray> get(std::shared_ptr<Context> context, VehicleTarget target, QString uri, Progress onProgress) {
    const std::optional<QString> path = ComponentMetadata::ftpPathOf(uri);
    if (path) {
        auto downloading = download(context, target, *path, std::move(onProgress));
        QByteArray file = co_await std::move(downloading);
        co_return file;
    }
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        throw MetadataError(QStringLiteral("不支援的中繼資料位址：") + uri);
    }
    QByteArray body;
    try {
        auto request = context->http->get(uri);
        body = co_await std::move(request);
    } catch (const std::exception& error) {
        // Wrapped as MetadataError because fetch tries the fallback location for that type only.
        throw MetadataError(QStringLiteral("無法從網路下載參數說明：") + textOf(error));
    }
    co_return body;
}

// Tries the disk cache, then the primary location, then the fallback. A file that fails its CRC is
// still returned, marked as unverified, so the caller decides how far to use it.
QCoro::Task<Fetched> fetch(std::shared_ptr<Context> context, VehicleTarget target, ComponentMetadataLocation location,
                           CrcCovers covers, Progress onProgress) {
    // Without a CRC, or with CRC 0, there is no key, and the cache is neither read nor written.
    const std::optional<QString> key = parameterMetadataCacheKey(location);
    if (key) {
        std::optional<QByteArray> cached;
        try {
            auto reading = context->cache->read(*key);
            cached = co_await std::move(reading);
        } catch (const std::exception& error) {
            // An unreadable cache counts as a miss, so the load goes on to the real location.
            qCWarning(lcParameterMetadata) << "cache read failed:" << error.what();
        }
        // A cached file that no longer matches its CRC is fetched again.
        if (cached) {
            auto checking = matches(*cached, location, covers);
            const bool same = co_await std::move(checking);
            if (same) co_return Fetched{*cached, true};
        }
    }
    QByteArray bytes;
    // Carries the failure out of the handler, because co_await is not allowed inside a catch block
    // and the fallback has to be awaited.
    std::optional<MetadataError> primaryFailure;
    try {
        auto primary = get(context, target, location.uri, onProgress);
        bytes = co_await std::move(primary);
    } catch (const MetadataError& error) {
        // With nowhere else to go, the first failure is the one reported.
        if (!location.uriFallback) throw;
        primaryFailure = error;
    }
    if (primaryFailure) {
        qCInfo(lcParameterMetadata) << "primary location failed, trying the fallback:" << primaryFailure->what();
        // This call stands outside the try block, so when the fallback fails too, its error is the
        // one that reaches the operator.
        auto fallback = get(context, target, *location.uriFallback, onProgress);
        bytes = co_await std::move(fallback);
    }
    auto checking = matches(bytes, location, covers);
    const bool verified = co_await std::move(checking);
    // Only a file that matches its CRC is cached: a damaged one must not stand for that CRC.
    if (key && verified) {
        try {
            auto writing = context->cache->write(*key, bytes);
            co_await std::move(writing);
        } catch (const std::exception& error) {
            // The bytes are already in hand, so a failed write costs only another download next
            // time.
            qCWarning(lcParameterMetadata) << "cache write failed:" << error.what();
        }
    } else if (key) {
        qCWarning(lcParameterMetadata) << "file from" << location.uri << "does not match its CRC; not cached";
    }
    co_return Fetched{bytes, verified};
}

// Asks the vehicle for its general metadata, finds the parameter file listed there, and fetches
// and decodes that. The general file is needed on every load, even when the result is remembered,
// since it supplies the CRC that the memo is keyed by.
QCoro::Task<ParameterMetadata> px4Chain(std::shared_ptr<Context> context, VehicleTarget target, Progress onProgress) {
    auto asking = componentMetadata(context, target);
    const ComponentMetadataModel answer = co_await std::move(asking);
    // A CRC of 0 yields no cache key, so the file is then fetched on each load. It is fetched with
    // an empty Progress, which keeps the caller's progress for the parameter file alone.
    const ComponentMetadataLocation general{answer.uri, std::nullopt, static_cast<std::int64_t>(answer.crc)};
    // The vehicle's CRC of its general metadata covers the JSON, not the compressed file.
    auto fetching = fetch(context, target, general, CrcCovers::decompressedText, Progress());
    const Fetched generalFile = co_await std::move(fetching);
    nlohmann::json generalJson;
    try {
        auto decoding = startOnWorker([bytes = generalFile.bytes] { return decodeMetadataJson(bytes); });
        generalJson = co_await awaitWorker(std::move(decoding));
    } catch (const std::exception& error) {
        throw MetadataError(QStringLiteral("飛控的中繼資料無法解讀：") + textOf(error));
    }
    std::optional<ComponentMetadataLocation> location;
    try {
        location = parameterMetadataLocation(generalJson);
    } catch (const MetadataFormatError& error) {
        throw MetadataError(QStringLiteral("飛控的中繼資料清單無法解讀：") + textOf(error));
    }
    if (!location) throw MetadataError(QStringLiteral("飛控的中繼資料清單沒有列出參數說明。"));
    // CRC 0 means the vehicle gave none: nothing is remembered under it.
    const bool hasCrc = location->fileCrc && *location->fileCrc != 0;
    if (hasCrc) {
        // A hit skips the second file altogether, so onProgress is not called in that case. The
        // returned copy shares its data with the memo.
        const auto memo = context->byCrc.constFind(*location->fileCrc);
        if (memo != context->byCrc.constEnd()) co_return *memo;
    }
    auto fetchingFile = fetch(context, target, *location, CrcCovers::storedBytes, onProgress);
    const Fetched file = co_await std::move(fetchingFile);
    ParameterMetadata metadata;
    try {
        auto decoding = startOnWorker([bytes = file.bytes] { return decodeVehicleParameterMetadata(bytes); });
        metadata = co_await awaitWorker(std::move(decoding));
    } catch (const std::exception& error) {
        throw MetadataError(QStringLiteral("飛控的參數說明無法解讀：") + textOf(error));
    }
    // An unverified file is used for this load but not remembered; otherwise damaged content would
    // answer later loads with the same CRC.
    if (hasCrc && file.matchesCrc) context->byCrc.insert(*location->fileCrc, metadata);
    co_return metadata;
}

// Bundled descriptions are the base and the vehicle's defaults an addition: a failed download or
// an undecodable pack returns the descriptions with a warning instead of failing the load. An
// asset that cannot be read is not caught here and does fail it.
QCoro::Task<ParameterMetadata> arduPilotChain(std::shared_ptr<Context> context, ParameterMetadataKind kind,
                                              VehicleTarget target, Progress onProgress) {
    auto memo = context->byKind.find(kind);
    if (memo == context->byKind.end()) {
        auto loading = context->assets->load(kind);
        std::optional<ParameterMetadata> asset = co_await std::move(loading);
        // The map may have changed during the await, so the old end iterator is not reused; a
        // second load of the same kind simply assigns the entry again. A kind without an asset is
        // remembered as empty metadata.
        memo = context->byKind.insert_or_assign(kind, asset.value_or(ParameterMetadata())).first;
    }
    // Copied out before the next await, as other loads may alter the map meanwhile. The copy
    // shares the entries, so it is cheap.
    const ParameterMetadata descriptions = memo->second;
    ParamPack pack;
    try {
        const QString path = QString::fromLatin1(ParameterMetadataRepositoryImpl::kParamPackPath);
        auto downloading = download(context, target, path, std::move(onProgress));
        const QByteArray bytes = co_await std::move(downloading);
        pack = decodeParamPack(bytes);
    } catch (const MetadataError& error) {
        co_return descriptions.withWarning(QStringLiteral("無法從飛控讀取參數預設值：") + error.message());
    } catch (const ParamPackFormatError& error) {
        co_return descriptions.withWarning(QStringLiteral("飛控的參數預設值無法解讀：") + textOf(error));
    }
    auto defaults = pack.defaults();
    if (!defaults) co_return descriptions.withWarning(QStringLiteral("這個韌體沒有提供參數預設值。"));
    // Thousands of descriptions merged with as many defaults: away from the event loop.
    auto merging = startOnWorker(
        [descriptions, defaults = std::move(*defaults)] { return descriptions.withDefaults(defaults); });
    ParameterMetadata merged = co_await awaitWorker(std::move(merging));
    co_return merged;
}

// Fills the shared translation table once; a failure leaves it empty for good.
QCoro::Task<void> fillTranslations(std::shared_ptr<ParameterMetadataAssetDataSource> assets,
                                   QPromise<ParameterTranslations> promise) {
    ParameterTranslations table;
    try {
        auto loading = assets->loadTranslations();
        table = co_await std::move(loading);
    } catch (const std::exception& error) {
        qCWarning(lcParameterMetadata) << "translations unavailable:" << error.what();
    }
    // Reached after a failure too, with an empty table, so that loads waiting on the future go on
    // untranslated rather than hang.
    promise.addResult(table);
    promise.finish();
}

QFuture<ParameterTranslations> translations(Context& context) {
    if (!context.translations) {
        QPromise<ParameterTranslations> promise;
        // Stored before the filling starts, so a load that arrives while the table is still being
        // read waits on this same future and the asset is read once.
        context.translations = promise.future();
        promise.start();
        // The returned task is dropped, yet the coroutine runs on, with the assets and the promise
        // held in its own frame.
        fillTranslations(context.assets, std::move(promise));
    }
    return *context.translations;
}

QCoro::Task<ParameterMetadata> loadTranslated(std::shared_ptr<Context> context, ParameterMetadataKind kind,
                                              VehicleTarget target, Progress onProgress) {
    ParameterMetadata metadata;
    if (kind == ParameterMetadataKind::px4) {
        auto chain = px4Chain(context, target, std::move(onProgress));
        metadata = co_await std::move(chain);
    } else {
        auto chain = arduPilotChain(context, kind, target, std::move(onProgress));
        metadata = co_await std::move(chain);
    }
    // Asked for only after the chain has succeeded, so a failed load does not start reading the
    // table.
    QFuture<ParameterTranslations> loading = translations(*context);
    const ParameterTranslations table = co_await loading;
    auto translating = startOnWorker([metadata, table] { return metadata.translated(table); });
    ParameterMetadata translated = co_await awaitWorker(std::move(translating));
    co_return translated;
}

}  // namespace

ParameterMetadataRepositoryImpl::ParameterMetadataRepositoryImpl(
    std::shared_ptr<ParameterMetadataAssetDataSource> assets, std::shared_ptr<ParameterMetadataCacheDataSource> cache,
    FileDataSourceProvider files, std::shared_ptr<MetadataHttpDataSource> http, Clock& clock)
    : _context(std::make_shared<Context>()) {
    _context->assets = std::move(assets);
    _context->cache = std::move(cache);
    _context->files = std::move(files);
    _context->http = std::move(http);
    // Held as a plain pointer: the clock must outlive the repository and also loads still under
    // way, which keep the context alive by themselves.
    _context->clock = &clock;
}

QCoro::Task<Result<ParameterMetadata>> ParameterMetadataRepositoryImpl::load(ParameterMetadataKind kind,
                                                                             Progress onProgress,
                                                                             VehicleTarget target) {
    // This copy keeps the context alive if the repository is destroyed while the load is
    // suspended; nothing after this line uses a member.
    std::shared_ptr<Context> context = _context;
    std::optional<Failure> failure;
    ParameterMetadata metadata;
    try {
        auto loading = loadTranslated(context, kind, std::move(target), std::move(onProgress));
        metadata = co_await std::move(loading);
    } catch (const MetadataError& error) {
        // Has to come before the std::exception handler, which would also match. This text is
        // already meant for the operator, so it goes out without the general prefix.
        failure = Failure::parameterMetadata(error.message());
    } catch (const std::exception& error) {
        failure = Failure::parameterMetadata(QStringLiteral("讀取參數說明失敗：") + textOf(error));
    } catch (...) {
        failure = Failure::parameterMetadata(QStringLiteral("讀取參數說明失敗：unknown error"));
    }
    if (failure) co_return fail(*failure);
    co_return metadata;
}

}  // namespace kestrix
