/*
 * Wires the AI assistant into the service registry, from the API client and the stored settings up
 * to the use cases and the state holders for diagnosis and tuning. Each registration hands over a
 * function that looks up its own dependencies when it runs, so nothing is built here and the order
 * of the registrations does not matter. The diagnosis and tuning branches meet in one shared API
 * client and one settings repository. Services are lazy singletons, while the two state holders
 * are factories, so each user gets its own.
 */
#include "shell/ai_registrations.h"

#include <memory>

#include "ai/client/claude_api_data_source.h"
#include "ai/diagnosis/ai_error_diagnosis_cubit.h"
#include "ai/diagnosis/ai_error_diagnosis_repository.h"
#include "ai/settings/ai_assistant_settings_use_cases.h"
#include "ai/settings/keychain_secret_store.h"
#include "ai/tuning/ai_conversation_repository_impl.h"
#include "ai/tuning/ai_image_processor.h"
#include "ai/tuning/ai_tuning_bloc.h"
#include "ai/tuning/ai_tuning_repository.h"
#include "core/preferences.h"
#include "core/service_registry.h"

namespace kestrix {

namespace {

// The tuning assistant's pictures, questions and saved conversations.
void registerAiTuningServices() {
    // The processor holds no registered dependency; the tuning repository below receives this same
    // shared instance.
    sl().registerLazySingleton<AiImageProcessor>([] { return std::make_shared<AiImageProcessor>(); });
    sl().registerLazySingleton<AiTuningRepository>([] {
        // The client comes from registerAiAssistant, so this function is of use only together with
        // it: asking for the tuning repository needs both registrations.
        return std::make_shared<AiTuningRepositoryImpl>(sl().get<ClaudeApiDataSource>(), sl().get<AiImageProcessor>());
    });
    sl().registerLazySingleton<AskTuningAssistant>(
        [] { return std::make_shared<AskTuningAssistant>(sl().get<AiTuningRepository>()); });
    sl().registerLazySingleton<PrepareAiImage>(
        [] { return std::make_shared<PrepareAiImage>(sl().get<AiTuningRepository>()); });
    // One folder and one write queue for every tuning dialog of every vehicle.
    sl().registerLazySingleton<AiConversationDataSource>([] { return std::make_shared<AiConversationDataSource>(); });
    sl().registerLazySingleton<AiConversationRepository>(
        [] { return std::make_shared<AiConversationRepositoryImpl>(sl().get<AiConversationDataSource>()); });
    // The four conversation use cases share one repository, and through it one data source, so
    // listing, loading, saving and deleting work on the same store.
    sl().registerLazySingleton<ListAiConversations>(
        [] { return std::make_shared<ListAiConversations>(sl().get<AiConversationRepository>()); });
    sl().registerLazySingleton<LoadAiConversation>(
        [] { return std::make_shared<LoadAiConversation>(sl().get<AiConversationRepository>()); });
    sl().registerLazySingleton<SaveAiConversation>(
        [] { return std::make_shared<SaveAiConversation>(sl().get<AiConversationRepository>()); });
    sl().registerLazySingleton<DeleteAiConversation>(
        [] { return std::make_shared<DeleteAiConversation>(sl().get<AiConversationRepository>()); });
}

}  // namespace

void registerAiAssistant(QUrl apiBase) {
    // The address is captured by value because the function runs on first use, long after the
    // parameter of registerAiAssistant is gone.
    sl().registerLazySingleton<ClaudeApiDataSource>(
        [apiBase] { return std::make_shared<ClaudeApiDataSource>(apiBase); });
    // Registered under the SecretStore interface, so the settings data source does not depend on
    // the keychain; another store can be put in here alone.
    sl().registerLazySingleton<SecretStore>([] { return std::make_shared<KeychainSecretStore>(); });
    sl().registerLazySingleton<AiAssistantSettingsDataSource>([] {
        // The settings have two homes: the secret store for what must stay secret and the
        // preferences file for the rest. The file path is asked for when the data source is first
        // built, not at registration.
        return std::make_shared<AiAssistantSettingsDataSource>(sl().get<SecretStore>(),
                                                               Preferences::defaultFilePath());
    });
    sl().registerLazySingleton<AiAssistantSettingsRepository>([] {
        return std::make_shared<AiAssistantSettingsRepositoryImpl>(sl().get<AiAssistantSettingsDataSource>());
    });
    sl().registerLazySingleton<AiErrorDiagnosisRepository>(
        [] { return std::make_shared<AiErrorDiagnosisRepositoryImpl>(sl().get<ClaudeApiDataSource>()); });
    sl().registerLazySingleton<GetAiAssistantSettings>(
        [] { return std::make_shared<GetAiAssistantSettings>(sl().get<AiAssistantSettingsRepository>()); });
    sl().registerLazySingleton<SaveAiAssistantSettings>(
        [] { return std::make_shared<SaveAiAssistantSettings>(sl().get<AiAssistantSettingsRepository>()); });
    // Verification goes through the tuning repository rather than the settings one. That
    // repository is registered further down, which works because the lookup waits until the use
    // case is first requested.
    sl().registerLazySingleton<VerifyAiAssistantSettings>(
        [] { return std::make_shared<VerifyAiAssistantSettings>(sl().get<AiTuningRepository>()); });
    sl().registerLazySingleton<DiagnoseVehicleError>(
        [] { return std::make_shared<DiagnoseVehicleError>(sl().get<AiErrorDiagnosisRepository>()); });
    // A factory, so every request gives a fresh cubit with its own state, while the use cases
    // inside it are shared.
    sl().registerFactory<AiErrorDiagnosisCubit>([] {
        return std::make_shared<AiErrorDiagnosisCubit>(sl().get<GetAiAssistantSettings>(),
                                                       sl().get<DiagnoseVehicleError>());
    });
    registerAiTuningServices();
    // One per visit of the setup page.
    sl().registerFactory<AiTuningBloc>([] {
        // Designated initialisers must follow the order in which UseCases declares its members, so
        // a new use case goes in at its declared place.
        return std::make_shared<AiTuningBloc>(AiTuningBloc::UseCases{
            .getSettings = sl().get<GetAiAssistantSettings>(),
            .ask = sl().get<AskTuningAssistant>(),
            .prepareImage = sl().get<PrepareAiImage>(),
            .list = sl().get<ListAiConversations>(),
            .load = sl().get<LoadAiConversation>(),
            .save = sl().get<SaveAiConversation>(),
            .remove = sl().get<DeleteAiConversation>(),
        });
    });
}

}  // namespace kestrix
