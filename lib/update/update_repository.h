#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "core/result.h"
#include "update/app_update_info.h"
#include "update/installer_handoff.h"
#include "update/update_downloader.h"
#include "update/update_remote_data_source.h"

namespace kestrix {

// What a check offers the operator.
struct AvailableUpdate {
    AppUpdateInfo info;
    QString currentVersion;
    bool required = false;
    bool interruptedInstall = false;

    bool operator==(const AvailableUpdate&) const = default;
};

// The one entry to the update path: the feed, the download, the hand-off and the two versions
// kept in the preferences ("update_skipped_version", "update_attempted_version").
class UpdateRepository {
  public:
    UpdateRepository(std::shared_ptr<UpdateRemoteDataSource> remote, std::shared_ptr<UpdateDownloader> downloader,
                     std::shared_ptr<InstallerHandoff> handoff, QString preferencesFile);
    virtual ~UpdateRepository() = default;

    virtual QCoro::Task<Result<std::optional<AppUpdateInfo>>> fetchLatest(bool includeBeta);
    virtual QCoro::Task<Result<QString>> download(AppUpdateInfo info, UpdateDownloader::Progress progress,
                                                  std::shared_ptr<DownloadCancel> cancel);
    // Records the attempt, then hands over; a failed hand-off removes the record again.
    virtual QCoro::Task<Result<void>> launchInstaller(AppUpdateInfo info, QString installerPath);
    virtual QCoro::Task<Result<void>> skipVersion(QString version);
    // Never fail: an unreadable store answers none.
    virtual QCoro::Task<std::optional<QString>> skippedVersion();
    virtual QCoro::Task<std::optional<QString>> interruptedInstall(QString runningVersion);

  protected:
    UpdateRepository() = default;

  private:
    std::shared_ptr<UpdateRemoteDataSource> _remote;
    std::shared_ptr<UpdateDownloader> _downloader;
    std::shared_ptr<InstallerHandoff> _handoff;
    QString _preferencesFile;
};

// The release rules: none for an invalid running version; beta only for a pre-release build;
// only a strictly newer release; required when mandatory or below its minimum; a skipped
// version is offered again only when required or when the operator asked.
QCoro::Task<Result<std::optional<AvailableUpdate>>> checkForUpdate(UpdateRepository& repository,
                                                                   QString currentVersion, bool userInitiated);

}  // namespace kestrix
