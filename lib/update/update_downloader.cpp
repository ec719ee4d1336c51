/*
 * Turns a release description into a verified installer on disk. download() prepares the private
 * folder, looks for an installer that already matches, and otherwise has the remote source write a
 * partial file, which is checked on a worker and then renamed. The final name is therefore given
 * only after size and digest have matched. Errors thrown on the way become failure results, and
 * the destructor removes the folder unless keepFolder() was called.
 */
#include "update/update_downloader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <stdlib.h>

#include "core/worker_task.h"
#include "update/version_compare.h"

namespace kestrix {

QString sha256OfFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw UpdateTransportError(file.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData() answers false when the file could not be read to its end; a digest of only part of
    // it must not be compared.
    if (!hash.addData(&file)) throw UpdateTransportError(QStringLiteral("Cannot read ") + path);
    return QString::fromLatin1(hash.result().toHex());
}

bool fileMatches(const QString& path, qint64 size, const QString& sha256) {
    try {
        // The cheap size test comes first, so a file of the wrong length is never hashed. The
        // digest is compared as text with lower-case hex, so upper-case input does not match.
        const QFileInfo info(path);
        return info.exists() && info.size() == size && sha256OfFile(path) == sha256;
    } catch (const std::exception&) {
        return false;
    }
}

QCoro::Task<bool> fileMatchesOnWorker(QString path, qint64 size, QString sha256) {
    auto work = startOnWorker([path, size, sha256] { return fileMatches(path, size, sha256); });
    const WorkerOutcome<bool> outcome = co_await work;
    // A worker that ended without a value counts as a mismatch, so an unchecked file is never
    // accepted.
    co_return outcome.value.value_or(false);
}

QString installerFileName(const QString& version) {
    return QStringLiteral("kestrix_app_setup_") + version + QStringLiteral(".run");
}

UpdateDownloader::UpdateDownloader(std::shared_ptr<UpdateRemoteDataSource> remote, QString folderTemplate)
    : _remote(std::move(remote)), _folderTemplate(std::move(folderTemplate)) {}

UpdateDownloader::~UpdateDownloader() {
    if (!_keep && !_folder.isEmpty()) QDir(_folder).removeRecursively();
}

Result<QString> UpdateDownloader::downloadDirectory() {
    // A folder that has vanished since the last call is replaced by a new one.
    if (!_folder.isEmpty() && QFileInfo(_folder).isDir()) return _folder;
    // mkdtemp makes the folder with mode 0700 under a name nobody could have prepared.
    QByteArray name = QFile::encodeName(_folderTemplate);
    // mkdtemp() writes the unique part into the buffer it is given, so it works on a copy and
    // _folderTemplate stays usable for another folder.
    if (!mkdtemp(name.data()))
        return fail(updateFailure(QStringLiteral("Cannot prepare download folder: ") +
                                      QString::fromLocal8Bit(std::strerror(errno)),
                                  UpdateFailureKind::network));
    _folder = QFile::decodeName(name);
    return _folder;
}

QCoro::Task<Result<QString>> UpdateDownloader::download(AppUpdateInfo info, Progress progress,
                                                        std::shared_ptr<DownloadCancel> cancel) {
    const Result<QString> folder = downloadDirectory();
    if (!folder) co_return fail(folder.error());
    // The version comes from outside: it must not reach past the folder.
    if (!isValidVersion(info.version))
        co_return fail(updateFailure(QStringLiteral("Cannot prepare download folder: bad version ") + info.version,
                                     UpdateFailureKind::network));
    const QString installer = QDir(*folder).filePath(installerFileName(info.version));
    const QString partial = installer + QStringLiteral(".part");
    // Even an installer found under its final name is hashed again before use. Progress is then
    // reported as complete, as no download will do so.
    if (QFileInfo::exists(installer) && co_await fileMatchesOnWorker(installer, info.size, info.sha256)) {
        progress(info.size, info.size);
        co_return installer;
    }
    // Removes the partial file on every way out of the coroutine. After a successful rename
    // nothing is left under that name, so the removal does nothing.
    struct RemovePartial {
        QString path;
        ~RemovePartial() { QFile::remove(path); }
    } removePartial{partial};
    try {
        const QUrl url(info.downloadUrl, QUrl::StrictMode);
        if (!url.isValid()) throw UpdateTransportError(QStringLiteral("Bad download address ") + info.downloadUrl);
        co_await _remote->download(url, partial, info.size, progress, cancel);
    } catch (const std::exception& error) {
        co_return fail(updateFailure(QStringLiteral("Download failed: ") + QString::fromUtf8(error.what()),
                                     UpdateFailureKind::network));
    }
    // The remote source returns normally on a cancel, so this must come before the check, which
    // would report the incomplete file as an integrity failure.
    if (cancel->requested())
        co_return fail(updateFailure(QStringLiteral("Download cancelled"), UpdateFailureKind::network));
    if (!co_await fileMatchesOnWorker(partial, info.size, info.sha256))
        co_return fail(updateFailure(QStringLiteral("Downloaded installer does not match manifest size/sha256"),
                                     UpdateFailureKind::integrity));
    // QFile::rename() does not overwrite, so an earlier installer that no longer matched has to go
    // first.
    QFile::remove(installer);
    if (!QFile::rename(partial, installer))
        co_return fail(updateFailure(QStringLiteral("Cannot verify download: cannot rename ") + partial,
                                     UpdateFailureKind::integrity));
    co_return installer;
}

}  // namespace kestrix
