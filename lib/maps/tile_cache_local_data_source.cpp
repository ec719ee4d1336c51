/*
 * Stores tiles as files and keeps an index of their sizes and last use to decide what to delete.
 * The public coroutines work out the path and the time first, then queue a job on a pool with a
 * single thread, which lets the index do without a lock. The first job lists the folder before its
 * own work, and a write ends with a check of the size bound. Failures come back from the worker as
 * std::expected values and are thrown as TileCacheError after the wait.
 */
#include "maps/tile_cache_local_data_source.h"

#include <qcoro/qcorofuture.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <filesystem>
#include <vector>

namespace kestrix {

namespace {

struct Entry {
    qint64 size = 0;
    QDateTime accessed;
};

using Outcome = std::expected<void, QString>;

// Taking the future by value keeps it in this coroutine's frame for the whole wait.
template <typename T>
QCoro::Task<T> awaited(QFuture<T> future) {
    co_return co_await future;
}

}  // namespace

// Touched only on the worker thread.
struct TileCacheLocalDataSource::Index {
    QString folder;
    qint64 maxBytes = 0;
    QHash<QString, Entry> entries;
    qint64 totalBytes = 0;
    bool scanned = false;
    std::optional<QString> scanError;
    bool evicting = false;
    quint64 temporaryCounter = 0;

    // Adds a tile or replaces its entry, counting only the difference: with a total of 100, a tile
    // going from 30 to 50 bytes gives 120. Entries must change through track and forget, or
    // totalBytes drifts from their sum.
    void track(const QString& path, qint64 size, const QDateTime& time) {
        auto it = entries.find(path);
        totalBytes += size - (it == entries.end() ? 0 : it->size);
        entries.insert(path, Entry{size, time});
    }

    void forget(const QString& path) {
        auto it = entries.find(path);
        if (it == entries.end()) return;
        totalBytes -= it->size;
        entries.erase(it);
    }

    // The listing runs once; a failed one fails every later operation of the process.
    Outcome ensureIndexed() {
        if (!scanned) {
            scanned = true;
            scanError = scan();
        }
        if (scanError) return std::unexpected(*scanError);
        return {};
    }

    std::optional<QString> scan() {
        namespace fs = std::filesystem;
        const fs::path root(folder.toStdString());
        std::error_code error;
        // A folder that does not exist yet is an empty cache, not a failure; the first write
        // creates it.
        if (!fs::exists(root, error)) return std::nullopt;
        fs::recursive_directory_iterator it(root, fs::directory_options::none, error);
        if (error)
            return QStringLiteral("Cannot list the tile cache: ") + QString::fromStdString(error.message());
        // The increment that takes an error code does not throw; on failure it turns the iterator
        // into the end, so the loop stops and the check after it reports the error.
        for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
            if (error) break;
            // Trouble with a single file has its own error code, so that file is skipped and the
            // listing goes on.
            std::error_code fileError;
            if (!it->is_regular_file(fileError)) continue;
            const QString path = QString::fromStdString(it->path().string());
            if (path.endsWith(QLatin1String(".tmp"))) {
                // A write that never finished.
                fs::remove(it->path(), fileError);
            } else if (path.endsWith(QLatin1String(".tile"))) {
                const auto size = it->file_size(fileError);
                if (fileError) continue;
                // The file's last read time gives tiles from earlier runs their place in the order
                // of use.
                track(path, static_cast<qint64>(size), QFileInfo(path).lastRead());
            }
        }
        if (error)
            return QStringLiteral("Cannot list the tile cache: ") + QString::fromStdString(error.message());
        return std::nullopt;
    }

    std::expected<std::optional<CachedTile>, QString> read(const QString& path, const QDateTime& now) {
        if (Outcome indexed = ensureIndexed(); !indexed) return std::unexpected(indexed.error());
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            forget(path);
            return std::optional<CachedTile>();
        }
        QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            forget(path);
            return std::optional<CachedTile>();
        }
        const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
        file.close();
        // Also corrects the index when the file's size differs from the one recorded, or when the
        // file was not listed.
        track(path, bytes.size(), now);
        file.setFileTime(now, QFileDevice::FileAccessTime);
        return std::optional<CachedTile>(CachedTile{std::move(bytes), modified});
    }

    Outcome write(const QString& path, const QByteArray& bytes, const QDateTime& now) {
        if (Outcome indexed = ensureIndexed(); !indexed) return indexed;
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
            return std::unexpected(QStringLiteral("Cannot create the folder of ") + path);
        }
        // The counter gives each write its own name, and the ending .tmp lets the next listing
        // recognise a leftover. The name lies in the tile's folder, so the rename stays within one
        // directory.
        const QString temporary = path + QStringLiteral(".%1.tmp").arg(temporaryCounter++);
        {
            // The file lives in a block of its own so that it is closed before the rename.
            QFile file(temporary);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
                !file.flush()) {
                // Taken before close, which can clear the error text.
                const QString reason = file.errorString();
                file.close();
                QFile::remove(temporary);
                return std::unexpected(QStringLiteral("Cannot write ") + temporary + QStringLiteral(": ") +
                                       reason);
            }
        }
        std::error_code error;
        // Replaces an existing tile, which QFile::rename would refuse to do. The old copy stays in
        // place until the new one is fully written.
        std::filesystem::rename(temporary.toStdString(), path.toStdString(), error);
        if (error) {
            QFile::remove(temporary);
            return std::unexpected(QStringLiteral("Cannot rename ") + temporary + QStringLiteral(": ") +
                                   QString::fromStdString(error.message()));
        }
        track(path, bytes.size(), now);
        QFile(path).setFileTime(now, QFileDevice::FileAccessTime);
        evictIfNeeded(path);
        return {};
    }

    // Deletes in order of last use until the total is at most 90 % of the bound, so that not every
    // following write has to evict. With a bound of 1000 and a total of 1050, removing tiles of
    // 100 and 80 bytes gives 950, then 870, and stops below 900. A kept tile larger than the bound
    // leaves the total above it.
    void evictIfNeeded(const QString& keep) {
        if (evicting || totalBytes <= maxBytes) return;
        evicting = true;
        std::vector<std::pair<QString, Entry>> byUse;
        byUse.reserve(static_cast<std::size_t>(entries.size()));
        // The entries are copied because forget changes the hash while the loop below runs.
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) byUse.emplace_back(it.key(), it.value());
        std::sort(byUse.begin(), byUse.end(),
                  [](const auto& a, const auto& b) { return a.second.accessed < b.second.accessed; });
        const qint64 target = maxBytes * 9 / 10;
        for (const auto& [path, entry] : byUse) {
            if (totalBytes <= target) break;
            if (path == keep) continue;
            forget(path);
            QFile::remove(path);
        }
        evicting = false;
    }
};

TileCacheLocalDataSource::TileCacheLocalDataSource(QString folder, qint64 maxBytes,
                                                   std::function<QDateTime()> now)
    : _folder(std::move(folder)),
      _maxBytes(maxBytes),
      _now(std::move(now)),
      _index(std::make_shared<Index>()) {
    _index->folder = _folder;
    _index->maxBytes = _maxBytes;
    // One thread makes the jobs run one after another in the order queued; a second would let them
    // touch the index at the same time.
    _worker.setMaxThreadCount(1);
}

// Blocks until the queued jobs are done, so writes already asked for still run.
TileCacheLocalDataSource::~TileCacheLocalDataSource() { _worker.waitForDone(); }

QString TileCacheLocalDataSource::pathFor(const TileKey& key) const {
    // The id becomes a single folder name, so characters such as a slash or a dot are refused.
    static const QRegularExpression allowed(QStringLiteral("^[a-z0-9_-]+$"));
    if (!allowed.match(key.sourceId).hasMatch()) {
        throw std::invalid_argument(
            "Invalid argument (sourceId): only lowercase letters, digits, \"-\" and \"_\" are allowed");
    }
    return QStringLiteral("%1/%2/%3/%4/%5.tile").arg(_folder, key.sourceId).arg(key.z).arg(key.x).arg(key.y);
}

// A refused source id throws before anything is queued, as std::invalid_argument and not as
// TileCacheError. The job shares ownership of the index and has its own path and time, and nothing
// of this object is used after the wait.
QCoro::Task<std::optional<CachedTile>> TileCacheLocalDataSource::read(TileKey key) {
    const QString path = pathFor(key);
    // Named before the wait: GCC 12 destroys a lambda that is a temporary of co_await twice.
    auto work = [index = _index, path, now = _now()] { return index->read(path, now); };
    auto future = QtConcurrent::run(&_worker, std::move(work));
    auto result = co_await awaited(std::move(future));
    if (!result) throw TileCacheError(result.error().toStdString());
    co_return std::move(*result);
}

QCoro::Task<void> TileCacheLocalDataSource::write(TileKey key, QByteArray bytes) {
    const QString path = pathFor(key);
    // The time is taken when the write is asked for, not when the worker reaches it.
    auto work = [index = _index, path, bytes = std::move(bytes), now = _now()] {
        return index->write(path, bytes, now);
    };
    auto future = QtConcurrent::run(&_worker, std::move(work));
    const Outcome result = co_await awaited(std::move(future));
    if (!result) throw TileCacheError(result.error().toStdString());
}

// Queued behind earlier jobs, so it counts their effect. A failed listing is not reported here;
// the sum then covers what was indexed before the failure.
QCoro::Task<qint64> TileCacheLocalDataSource::trackedBytes() {
    auto work = [index = _index] {
        (void)index->ensureIndexed();
        return index->totalBytes;
    };
    auto future = QtConcurrent::run(&_worker, std::move(work));
    co_return co_await awaited(std::move(future));
}

}  // namespace kestrix
