#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

#include "core/result.h"
#include "update/app_update_info.h"
#include "update/update_failure.h"
#include "update/update_remote_data_source.h"

namespace kestrix {

// The SHA-256 of a file in lower-case hex, read in pieces.
QString sha256OfFile(const QString& path);

// True when the file has exactly `size` bytes and the digest `sha256`.
bool fileMatches(const QString& path, qint64 size, const QString& sha256);
// The same on a worker: an installer of hundreds of MB is never read on the event loop.
QCoro::Task<bool> fileMatchesOnWorker(QString path, qint64 size, QString sha256);

// The installer file name of a release: "kestrix_app_setup_" + version + ".run".
QString installerFileName(const QString& version);

// Fetches the installer of a release into a private folder of this run (mode 0700, unique
// name), verifies its size and digest and only then gives it its final name. A verified
// installer from earlier in this run is used again without a download. The folder goes with
// the downloader, unless an installer was handed over from it.
class UpdateDownloader {
  public:
    using Progress = std::function<void(qint64 received, qint64 total)>;

    // `folderTemplate`: the folder to create, ending in "XXXXXX" for the unique part.
    UpdateDownloader(std::shared_ptr<UpdateRemoteDataSource> remote, QString folderTemplate);
    ~UpdateDownloader();

    // The path of the verified installer, or the failure; nothing but a verified installer is
    // left behind. A cancelled download answers a network failure "Download cancelled".
    QCoro::Task<Result<QString>> download(AppUpdateInfo info, Progress progress,
                                          std::shared_ptr<DownloadCancel> cancel);

    // The private folder, made on first use.
    Result<QString> downloadDirectory();
    // The installer now belongs to the hand-off, which removes the folder after it ran.
    void keepFolder() { _keep = true; }

  private:
    std::shared_ptr<UpdateRemoteDataSource> _remote;
    QString _folderTemplate;
    QString _folder;
    bool _keep = false;
};

}  // namespace kestrix
