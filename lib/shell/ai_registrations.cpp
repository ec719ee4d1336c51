#include "shell/ai_registrations.h"

#include <memory>

#include "ai/client/claude_api_data_source.h"
#include "ai/diagnosis/ai_error_diagnosis_cubit.h"
#include "ai/diagnosis/ai_error_diagnosis_repository.h"
#include "ai/settings/ai_assistant_settings_use_cases.h"
#include "ai/settings/keychain_secret_store.h"
#include "core/preferences.h"
#include "core/service_registry.h"

namespace kestrix {

void registerAiAssistant(QUrl apiBase) {
    sl().registerLazySingleton<ClaudeApiDataSource>(
        [apiBase] { return std::make_shared<ClaudeApiDataSource>(apiBase); });
    sl().registerLazySingleton<SecretStore>([] { return std::make_shared<KeychainSecretStore>(); });
    sl().registerLazySingleton<AiAssistantSettingsDataSource>([] {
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
    sl().registerLazySingleton<VerifyAiAssistantSettings>(
        [] { return std::make_shared<VerifyAiAssistantSettings>(sl().get<ClaudeApiDataSource>()); });
    sl().registerLazySingleton<DiagnoseVehicleError>(
        [] { return std::make_shared<DiagnoseVehicleError>(sl().get<AiErrorDiagnosisRepository>()); });
    sl().registerFactory<AiErrorDiagnosisCubit>([] {
        return std::make_shared<AiErrorDiagnosisCubit>(sl().get<GetAiAssistantSettings>(),
                                                       sl().get<DiagnoseVehicleError>());
    });
}

}  // namespace kestrix
