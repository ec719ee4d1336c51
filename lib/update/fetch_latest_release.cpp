/*
 * Reads the feeds one after another and keeps the release with the highest version, or none when
 * no channel has one. A failure in a later channel also discards what an earlier one gave. The
 * remote source is held by reference across the waits, so it must outlive the task.
 */
#include "update/fetch_latest_release.h"

#include "update/update_failure.h"
#include "update/update_format_error.h"
#include "update/version_compare.h"

namespace kestrix {

QCoro::Task<Result<std::optional<AppUpdateInfo>>> fetchLatestRelease(UpdateRemoteDataSource& remote,
                                                                     bool includeBeta) {
    QStringList channels{QStringLiteral("stable")};
    if (includeBeta) channels << QStringLiteral("beta");
    std::optional<AppUpdateInfo> kept;
    try {
        for (const QString& channel : channels) {
            const QUrl address = remote.feedUri(channel);
            const nlohmann::json document = co_await remote.fetchFeed(address);
            std::optional<AppUpdateInfo> release =
                appUpdateInfoFromFeed(document, channel, remote.platform(), address);
            // Only a strictly higher version replaces the kept one: stable 2.1.0 stays when beta
            // also has 2.1.0, and gives way to 2.2.0.
            if (release && (!kept || compareVersions(release->version, kept->version) > 0)) kept = std::move(release);
        }
    } catch (const UpdateFormatError& error) {
        co_return fail(updateFailure(QStringLiteral("Invalid update feed: ") + error.message(),
                                     UpdateFailureKind::invalidManifest));
    } catch (const std::exception& error) {
        co_return fail(updateFailure(QStringLiteral("Update feed unreachable: ") + QString::fromUtf8(error.what()),
                                     UpdateFailureKind::network));
    }
    co_return kept;
}

}  // namespace kestrix
