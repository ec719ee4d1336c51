#include "ai/settings/ai_assistant_settings_use_cases.h"

#include "ai/client/ai_assistant_failure.h"

namespace kestrix {

QCoro::Task<Result<void>> VerifyAiAssistantSettings::call(AiAssistantSettings settings) const {
    if (!settings.hasKey())
        co_return fail(aiAssistantFailure(QStringLiteral("No API key set"), AiAssistantFailureKind::missingKey));
    std::shared_ptr<ClaudeApiDataSource> client = _client;
    std::optional<Failure> failure;
    try {
        co_await client->getModel(settings.apiKey.trimmed(), aiModelId(settings.model));
    } catch (const ClaudeApiException& e) {
        failure = e.toFailure();
    }
    if (failure) co_return fail(*failure);
    co_return Result<void>{};
}

}  // namespace kestrix
