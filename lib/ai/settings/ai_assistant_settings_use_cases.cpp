/*
 * Refuses a check without a key, otherwise passes it to the tuning repository.
 */
#include "ai/settings/ai_assistant_settings_use_cases.h"

#include "ai/client/ai_assistant_failure.h"
#include "ai/tuning/ai_tuning_repository.h"

namespace kestrix {

QCoro::Task<Result<void>> VerifyAiAssistantSettings::call(AiAssistantSettings settings) const {
    if (!settings.hasKey())
        co_return fail(aiAssistantFailure(QStringLiteral("No API key set"), AiAssistantFailureKind::missingKey));
    // The coroutine frame's own reference keeps the repository alive if this object goes first.
    std::shared_ptr<AiTuningRepository> repository = _repository;
    co_return co_await repository->verify(std::move(settings));
}

}  // namespace kestrix
