#include "ai/settings/ai_assistant_settings_repository.h"

#include "ai/client/ai_assistant_failure.h"

namespace kestrix {

AiAssistantSettingsRepositoryImpl::AiAssistantSettingsRepositoryImpl(
    std::shared_ptr<AiAssistantSettingsDataSource> dataSource)
    : _dataSource(std::move(dataSource)) {}

QCoro::Task<Result<AiAssistantSettings>> AiAssistantSettingsRepositoryImpl::getSettings() {
    QString error;
    try {
        co_return co_await _dataSource->read();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    co_return fail(aiAssistantFailure(QStringLiteral("讀取 AI 助理設定失敗：") + error, AiAssistantFailureKind::storage));
}

QCoro::Task<Result<void>> AiAssistantSettingsRepositoryImpl::saveSettings(AiAssistantSettings settings,
                                                                          AiSettingsParts parts) {
    QString error;
    try {
        co_await _dataSource->write(std::move(settings), parts);
        co_return Result<void>{};
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    co_return fail(aiAssistantFailure(QStringLiteral("儲存 AI 助理設定失敗：") + error, AiAssistantFailureKind::storage));
}

}  // namespace kestrix
