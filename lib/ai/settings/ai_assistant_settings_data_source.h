#pragma once

#include <QString>
#include <memory>

#include <qcoro/qcorotask.h>

#include "ai/settings/ai_assistant_settings.h"
#include "ai/settings/secret_store.h"

namespace kestrix {

inline constexpr const char* kAiApiKeyEntry = "anthropic_api_key";
inline constexpr const char* kAiModelKey = "ai_assistant_model";

// The key lives in the secure store only; the model in the preferences. Read anew at every
// use. Throws the store's errors (SecretStoreError, PreferencesError).
class AiAssistantSettingsDataSource {
  public:
    AiAssistantSettingsDataSource(std::shared_ptr<SecretStore> secureStorage, QString preferencesFile);

    QCoro::Task<AiAssistantSettings> read();
    // The model first, then the trimmed key; an empty key deletes the entry. Parts left out
    // are not touched.
    QCoro::Task<void> write(AiAssistantSettings settings, AiSettingsParts parts = {});

  private:
    std::shared_ptr<SecretStore> _secureStorage;
    QString _preferencesFile;
};

}  // namespace kestrix
