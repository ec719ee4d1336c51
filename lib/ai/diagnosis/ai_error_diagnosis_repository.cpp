#include "ai/diagnosis/ai_error_diagnosis_repository.h"

#include "ai/client/ai_assistant_failure.h"
#include "ai/diagnosis/ai_error_diagnosis_wire.h"

namespace kestrix {

AiErrorDiagnosisRepositoryImpl::AiErrorDiagnosisRepositoryImpl(std::shared_ptr<ClaudeApiDataSource> client)
    : _client(std::move(client)) {}

QCoro::Task<Result<AiErrorDiagnosis>> AiErrorDiagnosisRepositoryImpl::diagnose(AiErrorQuestion question) {
    const QString key = question.settings.apiKey.trimmed();
    if (key.isEmpty())
        co_return fail(aiAssistantFailure(QStringLiteral("No API key set"), AiAssistantFailureKind::missingKey));
    std::shared_ptr<ClaudeApiDataSource> client = _client;
    const QStringList betas =
        aiModelServerFallback(question.settings.model) ? QStringList{kServerFallbackBeta} : QStringList{};
    std::optional<Failure> failure;
    try {
        const nlohmann::ordered_json reply = co_await client->createMessage(key, aiErrorRequestBody(question), betas);
        co_return parseAiErrorDiagnosis(reply);
    } catch (const ClaudeApiException& e) {
        failure = e.toFailure();
    }
    co_return fail(*failure);
}

}  // namespace kestrix
