#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "ai/settings/ai_assistant_settings.h"
#include "ai/settings/ai_assistant_settings_data_source.h"
#include "core/result.h"

namespace kestrix {

class AiAssistantSettingsRepository {
  public:
    virtual ~AiAssistantSettingsRepository() = default;
    // A storage failure ("讀取 AI 助理設定失敗：…") or the stored settings.
    virtual QCoro::Task<Result<AiAssistantSettings>> getSettings() = 0;
    // Writes the given parts; a storage failure ("儲存 AI 助理設定失敗：…") or nothing.
    virtual QCoro::Task<Result<void>> saveSettings(AiAssistantSettings settings, AiSettingsParts parts) = 0;
};

class AiAssistantSettingsRepositoryImpl final : public AiAssistantSettingsRepository {
  public:
    explicit AiAssistantSettingsRepositoryImpl(std::shared_ptr<AiAssistantSettingsDataSource> dataSource);

    QCoro::Task<Result<AiAssistantSettings>> getSettings() override;
    QCoro::Task<Result<void>> saveSettings(AiAssistantSettings settings, AiSettingsParts parts) override;

  private:
    std::shared_ptr<AiAssistantSettingsDataSource> _dataSource;
};

}  // namespace kestrix
