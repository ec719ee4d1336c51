/*
 * Carries an update from the feed to the installer hand-off and remembers two version texts in the
 * preferences file. Fetching and downloading pass straight through to the collaborators, while the
 * other methods go through two helpers that do the file work on a worker. The attempt stored
 * before a launch is what a later run compares with its own version to notice an install that did
 * not take effect. checkForUpdate puts the steps in order: fetch, settle the stored attempt,
 * compare versions, then look at the skipped version.
 */
#include "update/update_repository.h"

#include "core/preferences.h"
#include "core/worker_task.h"
#include "update/fetch_latest_release.h"
#include "update/version_compare.h"

namespace kestrix {

namespace {

const QString kSkipped = QStringLiteral("update_skipped_version");
const QString kAttempted = QStringLiteral("update_attempted_version");

// Reads one text key on a worker; none when absent or unreadable.
QCoro::Task<std::optional<QString>> readKey(QString file, QString key) {
    // File and key are captured by value, so the worker holds no reference into this coroutine.
    auto work = startOnWorker([file, key] { return Preferences(file).getString(key); });
    const WorkerOutcome<std::optional<QString>> outcome = co_await work;
    // Two optionals are folded into one: the outer is empty when the work failed, the inner when
    // the key has no text. Callers cannot tell the two apart.
    co_return outcome.value.value_or(std::nullopt);
}

// Applies changes on a worker; the error text, empty on success.
QCoro::Task<QString> writeKeys(QString file, std::vector<Preferences::Change> changes) {
    auto work = startOnWorker([file, changes] {
        Preferences(file).write(changes);
        // The value only marks that the write came back without throwing; writeKeys turns it into
        // the empty text.
        return true;
    });
    const WorkerOutcome<bool> outcome = co_await work;
    co_return outcome.value ? QString() : QString::fromStdString(outcome.error);
}

}  // namespace

UpdateRepository::UpdateRepository(std::shared_ptr<UpdateRemoteDataSource> remote,
                                   std::shared_ptr<UpdateDownloader> downloader,
                                   std::shared_ptr<InstallerHandoff> handoff, QString preferencesFile)
    : _remote(std::move(remote)),
      _downloader(std::move(downloader)),
      _handoff(std::move(handoff)),
      _preferencesFile(std::move(preferencesFile)) {}

QCoro::Task<Result<std::optional<AppUpdateInfo>>> UpdateRepository::fetchLatest(bool includeBeta) {
    return fetchLatestRelease(*_remote, includeBeta);
}

QCoro::Task<Result<QString>> UpdateRepository::download(AppUpdateInfo info, UpdateDownloader::Progress progress,
                                                        std::shared_ptr<DownloadCancel> cancel) {
    return _downloader->download(std::move(info), std::move(progress), std::move(cancel));
}

QCoro::Task<Result<void>> UpdateRepository::launchInstaller(AppUpdateInfo info, QString installerPath) {
    // The attempt is stored before the hand-off, and a failed write stops the launch. Otherwise an
    // install that broke off would leave nothing for interruptedInstall to find.
    std::vector<Preferences::Change> record{Preferences::text(kAttempted, info.version)};
    const QString written = co_await writeKeys(_preferencesFile, std::move(record));
    if (!written.isEmpty())
        co_return fail(updateFailure(QStringLiteral("Cannot start installer: ") + written, UpdateFailureKind::launch));
    // The local copy keeps the downloader alive across the wait; after a successful launch no
    // member is touched.
    std::shared_ptr<UpdateDownloader> downloader = _downloader;
    const Result<void> launched = co_await _handoff->launch(installerPath, info.size, info.sha256);
    // The watchdog now owns the installer and removes it with its folder.
    if (launched && downloader) downloader->keepFolder();
    // The outcome of this removal is ignored, so the caller gets the launch failure itself.
    if (!launched) {
        std::vector<Preferences::Change> removal{Preferences::removal(kAttempted)};
        co_await writeKeys(_preferencesFile, std::move(removal));
    }
    co_return launched;
}

QCoro::Task<Result<void>> UpdateRepository::skipVersion(QString version) {
    // One key holds one version: skipping 1.3.0 after 1.2.0 forgets 1.2.0.
    std::vector<Preferences::Change> record{Preferences::text(kSkipped, version)};
    const QString written = co_await writeKeys(_preferencesFile, std::move(record));
    if (!written.isEmpty()) co_return fail(Failure::unknownNative(QStringLiteral("Cannot save skipped version: ") + written));
    co_return Result<void>{};
}

QCoro::Task<std::optional<QString>> UpdateRepository::skippedVersion() {
    return readKey(_preferencesFile, kSkipped);
}

QCoro::Task<std::optional<QString>> UpdateRepository::interruptedInstall(QString runningVersion) {
    const std::optional<QString> attempted = co_await readKey(_preferencesFile, kAttempted);
    if (!attempted) co_return std::nullopt;
    // With 1.4.0 recorded and 1.3.0 running, the install did not take effect and 1.4.0 is
    // returned. Both texts are checked first because compareVersions throws on an invalid one.
    if (isValidVersion(*attempted) && isValidVersion(runningVersion) &&
        compareVersions(*attempted, runningVersion) > 0)
        co_return attempted;
    // The running version has caught up with the attempt, or the two cannot be compared. The
    // record is dropped; if that fails, the next call tries again.
    std::vector<Preferences::Change> removal{Preferences::removal(kAttempted)};
    co_await writeKeys(_preferencesFile, std::move(removal));
    co_return std::nullopt;
}

QCoro::Task<Result<std::optional<AvailableUpdate>>> checkForUpdate(UpdateRepository& repository,
                                                                   QString currentVersion, bool userInitiated) {
    // Must come before isPrereleaseVersion, which throws on such a text. The answer is a success
    // without an offer, not a failure.
    if (!isValidVersion(currentVersion)) co_return std::optional<AvailableUpdate>();
    const Result<std::optional<AppUpdateInfo>> latest =
        co_await repository.fetchLatest(isPrereleaseVersion(currentVersion));
    if (!latest) co_return fail(latest.error());
    // Asked before the test for a newer release, so an outdated record is cleared even when there
    // is nothing to offer.
    const std::optional<QString> interrupted = co_await repository.interruptedInstall(currentVersion);
    if (!*latest || compareVersions((*latest)->version, currentVersion) <= 0)
        co_return std::optional<AvailableUpdate>();
    const AppUpdateInfo& info = **latest;
    // With a minimum of 1.2.0, a running 1.1.9 makes the update required, while 1.2.0 itself does
    // not.
    const bool required = info.mandatory || (info.minSupportedVersion &&
                                             compareVersions(currentVersion, *info.minSupportedVersion) < 0);
    if (!required && !userInitiated) {
        const std::optional<QString> skipped = co_await repository.skippedVersion();
        // The texts must be equal, so skipping 1.4.0 does not hide 1.4.1. An absent record equals
        // no version and hides nothing.
        if (skipped == info.version) co_return std::optional<AvailableUpdate>();
    }
    AvailableUpdate offer{info, currentVersion, required, interrupted.has_value()};
    co_return std::optional<AvailableUpdate>(std::move(offer));
}

}  // namespace kestrix
