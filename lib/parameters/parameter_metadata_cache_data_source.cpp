/*
 * Stores byte blobs on disk, one file per key, in a folder that the provider names. Both read and
 * write turn the key into a path with pathOf before any worker starts, so a refused key touches no
 * file. The file work then runs on a worker, and its exceptions come back through the awaited
 * task.
 */
#include "parameters/parameter_metadata_cache_data_source.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <stdexcept>

#include "core/worker_task.h"

namespace kestrix {

QString ParameterMetadataCacheDataSource::defaultFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("param_meta_cache"));
}

ParameterMetadataCacheDataSource::ParameterMetadataCacheDataSource(FolderProvider folder)
    : _folder(std::move(folder)) {}

QString ParameterMetadataCacheDataSource::pathOf(const QString& key) const {
    // The pattern admits no path separator, so a key cannot name a file in another folder.
    static const QRegularExpression kSafe(QStringLiteral("^[A-Za-z0-9._-]+$"));
    // "." and ".." match the pattern but name no file of the folder.
    if (!kSafe.match(key).hasMatch() || key == QLatin1String(".") || key == QLatin1String("..")) {
        throw std::invalid_argument("key: not a safe file name");
    }
    return QDir(_folder()).filePath(key);
}

QCoro::Task<std::optional<QByteArray>> ParameterMetadataCacheDataSource::read(QString key) {
    const QString path = pathOf(key);
    auto reading = startOnWorker([path]() -> std::optional<QByteArray> {
        QFile file(path);
        // A missing file is an ordinary miss, while one that exists but cannot be opened is an
        // error.
        if (!file.exists()) return std::nullopt;
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
        }
        return file.readAll();
    });
    std::optional<QByteArray> bytes = co_await awaitWorker(std::move(reading));
    co_return bytes;
}

QCoro::Task<void> ParameterMetadataCacheDataSource::write(QString key, QByteArray bytes) {
    const QString path = pathOf(key);
    const QString folder = _folder();
    auto writing = startOnWorker([path, folder, bytes = std::move(bytes)] {
        // mkpath also succeeds when the folder exists already.
        if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create " + folder.toStdString());
        // QSaveFile writes under a unique temporary name, syncs it and renames it into place.
        QSaveFile file(path);
        // The tests stop at the first failure; without a commit QSaveFile drops its temporary file
        // and an existing cache file stays as it was.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            throw std::runtime_error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
        }
        return true;
    });
    co_await awaitWorker(std::move(writing));
}

}  // namespace kestrix
