/*
 * Fills the registry with what updating needs: the version information is built at once, the rest
 * are recipes that run at the first lookup or, for UpdateBloc, at every lookup.
 */
#include "shell/update_registrations.h"

#include <QCoreApplication>
#include <QDir>
#include <memory>

#include "core/preferences.h"
#include "core/service_registry.h"
#include "shell/app_version_info.h"
#include "update/update_bloc.h"

namespace kestrix {

void registerUpdate(const QUrl& feedBase) {
    sl().registerSingleton<AppVersionInfo>(std::make_shared<AppVersionInfo>(AppVersionInfo::fromPlatform()));
    // Without a feed address the version is still registered, but none of the update types below
    // are.
    if (feedBase.isEmpty()) return;
    // `feedBase` is captured by value because the recipe can run after the caller's reference is
    // gone.
    sl().registerLazySingleton<UpdateRemoteDataSource>(
        [feedBase] { return std::make_shared<UpdateRemoteDataSource>(feedBase); });
    sl().registerLazySingleton<UpdateRepository>([] {
        // The downloader and the repository share one data source, a lazy singleton.
        auto downloader = std::make_shared<UpdateDownloader>(
            sl().get<UpdateRemoteDataSource>(), QDir::temp().filePath(QStringLiteral("norvale_kestrix_update-XXXXXX")));
        auto handoff = std::make_shared<InstallerHandoff>(QCoreApplication::applicationFilePath(),
                                                          QCoreApplication::applicationPid());
        return std::make_shared<UpdateRepository>(sl().get<UpdateRemoteDataSource>(), std::move(downloader),
                                                  std::move(handoff), Preferences::defaultFilePath());
    });
    sl().registerFactory<UpdateBloc>([] {
        return std::make_shared<UpdateBloc>(sl().get<UpdateRepository>(), sl().get<AppVersionInfo>()->version);
    });
}

}  // namespace kestrix
