/*
 * Registers the factories for settings, live video, serial ports and the settings page. Nothing is
 * built here: each lambda looks up its own dependencies when it runs, so the order of
 * registrations within the function does not matter, but every dependency must be registered by
 * the first lookup. Stores, repositories and use cases are shared lazy singletons, while the state
 * holders are made anew for each request.
 */
#include "shell/settings_registrations.h"

#include <memory>

#include "ai/settings/ai_assistant_settings_use_cases.h"
#include "core/connection_profile.h"
#include "core/preferences.h"
#include "core/service_registry.h"
#include "core/settings_local_data_source.h"
#include "core/settings_repository_impl.h"
#include "link/link_use_cases.h"
#include "link/profile_editor_bloc.h"
#include "link/serial_port_data_source.h"
#include "link/serial_port_repository.h"
#include "settings/settings_bloc.h"
#include "shell/settings_route.h"
#include "video/live_video_bloc.h"
#include "video/live_video_repository_impl.h"
#include "video/live_video_use_cases.h"
#include "video/rtp_h264_relay.h"

namespace kestrix {

void registerSettings() {
    // The one data source on the preferences file; connection and video settings both reach it
    // through the shared repository.
    sl().registerLazySingleton<SettingsLocalDataSource>(
        [] { return std::make_shared<SettingsLocalDataSource>(Preferences::defaultFilePath()); });
    // Registered under the interface, so the use cases below do not depend on the implementation.
    sl().registerLazySingleton<SettingsRepository>(
        [] { return std::make_shared<SettingsRepositoryImpl>(sl().get<SettingsLocalDataSource>()); });
    sl().registerLazySingleton<GetConnectionSettings>(
        [] { return std::make_shared<GetConnectionSettings>(sl().get<SettingsRepository>()); });
    sl().registerLazySingleton<SaveConnectionSettings>(
        [] { return std::make_shared<SaveConnectionSettings>(sl().get<SettingsRepository>()); });

    // Live video: one relay for the life of the program, a state holder per request.
    sl().registerLazySingleton<GetVideoSettings>(
        [] { return std::make_shared<GetVideoSettings>(sl().get<SettingsRepository>()); });
    sl().registerLazySingleton<SaveVideoSettings>(
        [] { return std::make_shared<SaveVideoSettings>(sl().get<SettingsRepository>()); });
    sl().registerLazySingleton<RtpH264Relay>([] { return std::make_shared<RtpH264Relay>(); });
    // The repository wraps the shared relay, so the prepare, release and reopen use cases all act
    // on the same one.
    sl().registerLazySingleton<LiveVideoRepository>(
        [] { return std::make_shared<LiveVideoRepositoryImpl>(sl().get<RtpH264Relay>()); });
    sl().registerLazySingleton<PrepareLiveVideo>(
        [] { return std::make_shared<PrepareLiveVideo>(sl().get<LiveVideoRepository>()); });
    sl().registerLazySingleton<ReleaseLiveVideo>(
        [] { return std::make_shared<ReleaseLiveVideo>(sl().get<LiveVideoRepository>()); });
    sl().registerLazySingleton<GetLiveVideoReopenStream>(
        [] { return std::make_shared<GetLiveVideoReopenStream>(sl().get<LiveVideoRepository>()); });
    // Each request gives a new holder with its own state, yet all of them drive the same relay
    // through the shared use cases. Two live holders would therefore affect the same video.
    sl().registerFactory<LiveVideoBloc>([] {
        return std::make_shared<LiveVideoBloc>(sl().get<GetLiveVideoReopenStream>(), sl().get<GetVideoSettings>(),
                                               sl().get<PrepareLiveVideo>(), sl().get<ReleaseLiveVideo>());
    });

    // Lazy, so the data source is not created until something asks for the serial ports.
    sl().registerLazySingleton<SerialPortDataSource>(
        [] { return std::make_shared<SerialPortDataSourceImpl>(); });
    sl().registerLazySingleton<SerialPortRepository>(
        [] { return std::make_shared<SerialPortRepositoryImpl>(sl().get<SerialPortDataSource>()); });
    sl().registerLazySingleton<ListSerialPorts>(
        [] { return std::make_shared<ListSerialPorts>(sl().get<SerialPortRepository>()); });
    // A lookup must supply both the profile to edit and whether it is new. The profile is taken by
    // value, so the editor works on its own copy.
    sl().registerFactoryParam<ProfileEditorBloc, ConnectionProfile, bool>(
        [](ConnectionProfile profile, bool isNew) {
            return std::make_shared<ProfileEditorBloc>(std::move(profile), isNew);
        });
    // Registered under the interface from core, so screens can open the settings page without
    // including shell headers.
    sl().registerLazySingleton<SettingsPageOpener>([] { return std::make_shared<ShellSettingsPageOpener>(); });
    // The settings page's drafts, new for every opening; the AI use cases are registered later.
    sl().registerFactory<SettingsBloc>([] {
        // These lookups run when a page is opened, not at registration, which is what allows the
        // AI group to come after this one.
        return std::make_shared<SettingsBloc>(sl().get<GetConnectionSettings>(), sl().get<SaveConnectionSettings>(),
                                              sl().get<GetVideoSettings>(), sl().get<SaveVideoSettings>(),
                                              sl().get<GetAiAssistantSettings>(), sl().get<SaveAiAssistantSettings>(),
                                              sl().get<VerifyAiAssistantSettings>());
    });
}

}  // namespace kestrix
