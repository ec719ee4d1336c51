/*
 * Runs the blocking file work of the base maps off the event loop and hands the results back as
 * coroutines, results and a stream. Preferences and pack opening go through a single worker
 * thread, while a download is a coroutine that fetches the manifest, transfers into a ".part"
 * file, then checks that file and moves it into place. The two meet in _pendingOpen, the shared
 * and remembered open, which a finished download clears. Coroutines can outlive the repository, so
 * after a wait they check _alive before they touch its members.
 */
#include "maps/basemap_repository_impl.h"

#include <qcoro/qcorofuture.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

#include "maps/map_pack_failure_kind.h"
#include "maps/map_pack_remote_data_source.h"
#include "maps/pmtiles_vector_tile_archive.h"

namespace kestrix {

namespace {

// Takes the future by value, so that it lives in the coroutine frame until the result is there.
template <typename T>
QCoro::Task<T> awaited(QFuture<T> future) {
    co_return co_await future;
}

QString errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void deleteQuietly(const QString& path) { QFile::remove(path); }

// The file has the manifest's size and SHA-256; throws when it cannot be read.
bool matches(const QString& path, qint64 size, const QString& sha256) {
    QFile file(path);
    // A missing file counts as a mismatch, not as an error. The size test comes first and spares
    // hashing a file that cannot match.
    if (!file.exists() || file.size() != size) return false;
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) throw std::runtime_error(file.errorString().toStdString());
    // toHex gives lower-case digits, so sha256 has to be lower case too.
    return QString::fromLatin1(hash.result().toHex()) == sha256;
}

enum class TransferEnd { complete, failed, oversize };

enum class Stored { ok, corrupt };
// Both fields have to be tested: a file that could not be read, removed or renamed leaves stored
// at ok and is told by a non-empty error alone.
struct StoreOutcome {
    Stored stored = Stored::ok;
    QString error;
};

// Checks the partial file against the manifest and puts it in the pack's place.
StoreOutcome storePack(const QString& part, const QString& target, qint64 size, const QString& sha) {
    try {
        if (!matches(part, size, sha)) {
            deleteQuietly(part);
            return {Stored::corrupt, {}};
        }
        // QFile::rename does not overwrite, so an old pack has to go first; it is removed only
        // after the new file has passed the check.
        if (QFile::exists(target) && !QFile::remove(target))
            throw std::runtime_error("cannot remove " + target.toStdString());
        QFile file(part);
        if (!file.rename(target)) throw std::runtime_error(file.errorString().toStdString());
        return {};
    } catch (const std::exception& error) {
        return {Stored::ok, QString::fromUtf8(error.what())};
    }
}

}  // namespace

// One running download: the stream it feeds and whether its listener went away.
struct BasemapRepositoryImpl::Download {
    StreamController<MapPackDownloadProgress> controller;
    bool cancelled = false;
    Subscription transfer;
};

BasemapRepositoryImpl::BasemapRepositoryImpl(std::shared_ptr<const BasemapLocalDataSource> local,
                                             std::shared_ptr<MapPackRemoteDataSource> remote)
    : _local(std::move(local)), _remote(std::move(remote)) {
    // One thread keeps the jobs in order: selected() asked for right after select() reads the name
    // just written.
    _worker.setMaxThreadCount(1);
}

BasemapRepositoryImpl::~BasemapRepositoryImpl() {
    *_alive = false;
    // Jobs still queued are run to their end, so a choice passed to select() just before
    // destruction is still written.
    _worker.waitForDone();
}

Failure BasemapRepositoryImpl::corruptFailure(const QString& path) {
    return Failure::mapPack(QStringLiteral("下載的離線街道圖大小或檢查碼不符"), path, MapPackFailureKind::downloadCorrupt);
}

QCoro::Task<std::optional<BasemapKind>> BasemapRepositoryImpl::selected() {
    // The job holds its own pointer to the data source and nothing of this object. No saved name,
    // an unknown name and a read error all give none.
    return awaited(QtConcurrent::run(&_worker, [local = _local]() -> std::optional<BasemapKind> {
        try {
            const std::optional<QString> name = local->readSelected();
            return name ? basemapKindNamed(*name) : std::nullopt;
        } catch (...) {
            return std::nullopt;
        }
    }));
}

QCoro::Task<Result<void>> BasemapRepositoryImpl::select(BasemapKind kind) {
    return awaited(
        QtConcurrent::run(&_worker, [local = _local, name = basemapKindName(kind)]() -> Result<void> {
            try {
                local->writeSelected(name);
                return {};
            } catch (const std::exception& error) {
                return fail(Failure::unknownNative(QStringLiteral("儲存底圖選擇失敗：") +
                                                   QString::fromUtf8(error.what())));
            } catch (...) {
                return fail(Failure::unknownNative(QStringLiteral("儲存底圖選擇失敗：unknown error")));
            }
        }));
}

QCoro::Task<Result<OpenedStreetMap>> BasemapRepositoryImpl::openStreetMap() {
    // The future doubles as the cache: once it has finished well it stays here, and awaiting it
    // again gives the same archive without touching the disk.
    if (!_pendingOpen) {
        _pendingOpen = std::make_shared<QFuture<OpenOutcome>>(
            QtConcurrent::run(&_worker, [local = _local]() -> OpenOutcome {
                // Taken before the attempt, so that a failure can name the path that was tried.
                const QString path = local->streetMapFile();
                try {
                    return {local->openStreetMap(), std::nullopt};
                } catch (const StreetMapFileError& error) {
                    // A file error means missing or unreadable, and the failure kind tells them
                    // apart by whether the path exists now.
                    if (!QFileInfo::exists(path)) {
                        return {nullptr, Failure::mapPack(QStringLiteral("離線街道圖不存在：") + path, path,
                                                          MapPackFailureKind::missing)};
                    }
                    return {nullptr, Failure::mapPack(QStringLiteral("離線街道圖無法讀取：") +
                                                          QString::fromUtf8(error.what()),
                                                      path, MapPackFailureKind::unreadable)};
                } catch (const std::exception& error) {
                    return {nullptr, Failure::mapPack(QStringLiteral("離線街道圖無法讀取：") +
                                                          QString::fromUtf8(error.what()),
                                                      path, MapPackFailureKind::unreadable)};
                }
            }));
    }
    const std::shared_ptr<QFuture<OpenOutcome>> pending = _pendingOpen;
    // The repository may be destroyed during the wait; the local pointer keeps the future, and
    // this one tells whether members may still be used.
    std::weak_ptr<bool> alive = _alive;
    const OpenOutcome outcome = co_await *pending;
    if (outcome.failure) {
        // Two callers can share one failed open. The first clears it and a new open may start
        // before the second resumes; comparing the pointers keeps the second from throwing that
        // new one away.
        if (!alive.expired() && _pendingOpen == pending) _pendingOpen.reset();
        co_return fail(*outcome.failure);
    }
    co_return OpenedStreetMap{outcome.archive};
}

Stream<MapPackDownloadProgress> BasemapRepositoryImpl::downloadStreetMap() {
    auto download = std::make_shared<Download>();
    std::weak_ptr<Download> weak = download;
    // Held weakly, because the controller belongs to the Download and a strong pointer would make
    // the two keep each other alive. This handler covers the manifest phase; runDownload replaces
    // it once the transfer is started.
    download->controller.setOnCancel([weak] {
        if (auto self = weak.lock()) {
            self->cancelled = true;
            self->transfer.cancel();
        }
    });
    Stream<MapPackDownloadProgress> stream = download->controller.stream();
    // The coroutine frame holds the Download, which keeps it alive after this method has returned.
    runDownload(download);
    return stream;
}

QCoro::Task<void> BasemapRepositoryImpl::runDownload(std::shared_ptr<Download> download) {
    // What is needed of the repository is copied before the first wait, since it may be gone
    // afterwards.
    const QString target = _local->installedStreetMapFile();
    const QString folder = _local->installedPackFolder();
    const QString part = target + QStringLiteral(".part");
    const std::shared_ptr<MapPackRemoteDataSource> remote = _remote;
    const std::weak_ptr<bool> alive = _alive;
    // Captures by reference, which holds across waits because the locals live in the coroutine
    // frame. It closes the stream, so the coroutine has to return right after it.
    auto failed = [&](const QString& message, MapPackFailureKind kind) {
        download->controller.add(MapPackDownloadFailed{Failure::mapPack(message, target, kind)});
        download->controller.close();
    };

    // 1. The manifest, and the folder the pack goes to.
    MapPackManifest manifest;
    try {
        // Thrown inside the try, so a missing source, a failed fetch and a folder that cannot be
        // made all end in the same failure item.
        if (!remote) throw MapPackError("Map pack server is not configured");
        QCoro::Task<MapPackManifest> fetching = remote->fetchManifest();
        manifest = co_await std::move(fetching);
        // An empty folder is refused, as it would put the pack into the working directory.
        if (folder.isEmpty() || !QDir().mkpath(folder)) throw MapPackError("cannot create " + folder.toStdString());
    } catch (...) {
        failed(QStringLiteral("無法取得離線街道圖資訊：") + errorText(std::current_exception()),
               MapPackFailureKind::downloadFailed);
        co_return;
    }
    // Nobody listens any more, so the coroutine ends without a last item; the same holds for the
    // later tests of cancelled.
    if (download->cancelled) co_return;

    // 2. The transfer into the partial file.
    using End = TransferEnd;
    // Turns the transfer's callbacks into one value to wait for. The first outcome wins: each
    // callback first tests whether the promise is finished, since another may still arrive after
    // it.
    auto promise = std::make_shared<QPromise<End>>();
    promise->start();
    QFuture<End> ended = promise->future();
    auto transferError = std::make_shared<QString>();
    const qint64 size = manifest.size;
    download->transfer = remote->download(manifest.uri, part, size)
                             .listen(
                                 [download, promise, size](const MapPackTransfer& record) {
                                     if (promise->future().isFinished()) return;
                                     // With a size of 1000, a count of 1000 is passed on as
                                     // progress and 1001 ends the transfer. A file that is too
                                     // short is not noticed here but by the size test in
                                     // storePack.
                                     if (record.received > size) {
                                         promise->addResult(End::oversize);
                                         promise->finish();
                                         return;
                                     }
                                     download->controller.add(MapPackDownloadRunning{record.received, size});
                                 },
                                 [promise, transferError](std::exception_ptr error) {
                                     if (promise->future().isFinished()) return;
                                     *transferError = errorText(error);
                                     // The text is stored before the promise finishes, because
                                     // finishing wakes the coroutine that reads it.
                                     promise->addResult(End::failed);
                                     promise->finish();
                                 },
                                 [promise] {
                                     if (promise->future().isFinished()) return;
                                     promise->addResult(End::complete);
                                     promise->finish();
                                 });
    // The listener leaving also ends the wait.
    download->controller.setOnCancel([weak = std::weak_ptr<Download>(download), promise] {
        if (auto self = weak.lock()) {
            self->cancelled = true;
            self->transfer.cancel();
        }
        // Without this the coroutine could wait forever, as a cancelled transfer may call nothing
        // back. The value is a filler: cancelled is already set and is tested before the outcome.
        if (!promise->future().isFinished()) {
            promise->addResult(End::failed);
            promise->finish();
        }
    });
    const End end = co_await ended;
    // After an oversize record the source may still be sending, so it is stopped before the
    // partial file is deleted.
    download->transfer.cancel();
    if (download->cancelled) co_return;
    if (end == End::oversize) {
        deleteQuietly(part);
        download->controller.add(MapPackDownloadFailed{corruptFailure(target)});
        download->controller.close();
        co_return;
    }
    if (end == End::failed) {
        failed(QStringLiteral("離線街道圖下載失敗：") + *transferError, MapPackFailureKind::downloadFailed);
        co_return;
    }

    // 3. Check and put in place, off the event loop.
    QFuture<StoreOutcome> storing = QtConcurrent::run(storePack, part, target, size, manifest.sha256);
    const StoreOutcome outcome = co_await storing;
    if (download->cancelled) co_return;
    if (outcome.stored == Stored::corrupt) {
        download->controller.add(MapPackDownloadFailed{corruptFailure(target)});
        download->controller.close();
        co_return;
    }
    if (!outcome.error.isEmpty()) {
        failed(QStringLiteral("無法存放離線街道圖：") + outcome.error, MapPackFailureKind::downloadFailed);
        co_return;
    }
    // The next open reads the new file.
    if (!alive.expired()) _pendingOpen.reset();
    // Sent after _pendingOpen is cleared: a listener that opens the map on this item would
    // otherwise get the archive remembered from before.
    download->controller.add(MapPackDownloadFinished{});
    download->controller.close();
}

}  // namespace kestrix
