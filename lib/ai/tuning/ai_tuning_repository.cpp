/*
 * Turns tuning questions, pictures and key checks into calls on the API client and the image
 * processor, and turns the exceptions they throw into failed Results. A question passes through
 * AskTuningAssistant, which rejects blank input, then through ask, which builds the request,
 * awaits the reply and packs both into an exchange. The methods are coroutines, so they copy the
 * shared pointers they need into locals before suspending.
 */
#include "ai/tuning/ai_tuning_repository.h"

#include "ai/client/ai_assistant_failure.h"
#include "ai/tuning/ai_image_processor.h"
#include "ai/tuning/ai_tuning_wire.h"

namespace kestrix {

AiTuningRepositoryImpl::AiTuningRepositoryImpl(std::shared_ptr<ClaudeApiDataSource> client,
                                               std::shared_ptr<AiImageProcessor> images)
    : _client(std::move(client)), _images(std::move(images)) {}

QCoro::Task<Result<AiExchange>> AiTuningRepositoryImpl::ask(AiTuningQuestion question) {
    // The local copy keeps the client alive while the coroutine is suspended, even if the
    // repository is destroyed meanwhile.
    std::shared_ptr<ClaudeApiDataSource> client = _client;
    // Built once and used twice: it goes into the request body and is kept in the exchange as
    // wireRequest, so the record matches what was sent.
    const nlohmann::ordered_json userTurn = aiTuningUserTurn(question);
    const nlohmann::ordered_json body = aiTuningRequestBody(question, userTurn);
    const QStringList betas =
        aiModelServerFallback(question.settings.model) ? QStringList{kServerFallbackBeta} : QStringList{};
    std::optional<Failure> failure;
    try {
        const nlohmann::ordered_json reply =
            co_await client->createMessage(question.settings.apiKey.trimmed(), body, betas);
        AiExchange exchange;
        // Parsing comes first, so a reply that makes it throw never yields a half-filled exchange.
        exchange.answer = parseAiTuningAnswer(reply);
        exchange.wireResponse = aiTuningAssistantTurn(reply);
        exchange.question = question.question;
        exchange.model = question.settings.model;
        exchange.images = question.images;
        exchange.wireRequest = userTurn;
        co_return exchange;
    } catch (const ClaudeApiException& e) {
        failure = e.toFailure();
    }
    // Reached only through the catch, since success returns inside the try, so failure holds a
    // value here.
    co_return fail(*failure);
}

QCoro::Task<Result<AiImage>> AiTuningRepositoryImpl::prepareImage(AiImageInput input) {
    std::shared_ptr<AiImageProcessor> images = _images;
    std::optional<Failure> failure;
    try {
        co_return co_await images->prepare(input.name, input.bytes);
    } catch (const AiImageException& e) {
        // The processor's own exception keeps its kind; other standard exceptions are reported
        // below as unsupportedImage.
        failure = aiAssistantFailure(e.message(), e.kind());
    } catch (const std::exception& e) {
        failure = aiAssistantFailure(QString::fromUtf8(e.what()), AiAssistantFailureKind::unsupportedImage);
    }
    co_return fail(*failure);
}

QCoro::Task<Result<void>> AiTuningRepositoryImpl::verify(AiAssistantSettings settings) {
    std::shared_ptr<ClaudeApiDataSource> client = _client;
    std::optional<Failure> failure;
    try {
        // The reply is ignored: not throwing is the whole answer.
        co_await client->getModel(settings.apiKey.trimmed(), aiModelId(settings.model));
    } catch (const ClaudeApiException& e) {
        failure = e.toFailure();
    }
    if (failure) co_return fail(*failure);
    co_return Result<void>{};
}

QCoro::Task<Result<AiExchange>> AskTuningAssistant::call(AiTuningQuestion question) const {
    // The key is tested first, so a blank key with a blank question reports missingKey. Trimming
    // serves only the tests; the question is passed on untrimmed.
    if (question.settings.apiKey.trimmed().isEmpty())
        co_return fail(aiAssistantFailure(QStringLiteral("No API key set"), AiAssistantFailureKind::missingKey));
    if (question.question.trimmed().isEmpty()) co_return fail(Failure::invalidInput(QStringLiteral("Empty question")));
    std::shared_ptr<AiTuningRepository> repository = _repository;
    co_return co_await repository->ask(std::move(question));
}

}  // namespace kestrix
