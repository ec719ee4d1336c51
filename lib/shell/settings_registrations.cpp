#include "shell/settings_registrations.h"

#include <memory>

#include "core/preferences.h"
#include "core/service_registry.h"
#include "core/settings_local_data_source.h"
#include "core/settings_repository_impl.h"
#include "link/connection_profile.h"
#include "link/link_use_cases.h"
#include "link/profile_editor_bloc.h"
#include "link/serial_port_data_source.h"
#include "link/serial_port_repository.h"

namespace kestrix {

void registerSettings() {
    sl().registerLazySingleton<SettingsLocalDataSource>(
        [] { return std::make_shared<SettingsLocalDataSource>(Preferences::defaultFilePath()); });
    sl().registerLazySingleton<SettingsRepository>(
        [] { return std::make_shared<SettingsRepositoryImpl>(sl().get<SettingsLocalDataSource>()); });
    sl().registerLazySingleton<GetConnectionSettings>(
        [] { return std::make_shared<GetConnectionSettings>(sl().get<SettingsRepository>()); });
    sl().registerLazySingleton<SaveConnectionSettings>(
        [] { return std::make_shared<SaveConnectionSettings>(sl().get<SettingsRepository>()); });

    sl().registerLazySingleton<SerialPortDataSource>(
        [] { return std::make_shared<SerialPortDataSourceImpl>(); });
    sl().registerLazySingleton<SerialPortRepository>(
        [] { return std::make_shared<SerialPortRepositoryImpl>(sl().get<SerialPortDataSource>()); });
    sl().registerLazySingleton<ListSerialPorts>(
        [] { return std::make_shared<ListSerialPorts>(sl().get<SerialPortRepository>()); });
    sl().registerFactoryParam<ProfileEditorBloc, ConnectionProfile, bool>(
        [](ConnectionProfile profile, bool isNew) {
            return std::make_shared<ProfileEditorBloc>(std::move(profile), isNew);
        });
}

}  // namespace kestrix
