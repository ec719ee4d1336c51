#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "ai/client/claude_api_data_source.h"
#include "ai/tuning/ai_exchange.h"
#include "ai/tuning/ai_image.h"
#include "ai/tuning/ai_tuning_question.h"
#include "core/result.h"

namespace kestrix {

class AiImageProcessor;

class AiTuningRepository {
  public:
    virtual ~AiTuningRepository() = default;
    // Sends the question; the service's failures as AI failures.
    virtual QCoro::Task<Result<AiExchange>> ask(AiTuningQuestion question) = 0;
    // Prepares a picture on a worker; what cannot be sent as an AI failure.
    virtual QCoro::Task<Result<AiImage>> prepareImage(AiImageInput input) = 0;
    // Asks the service for the chosen model with the settings' key: whether the key may use it.
    virtual QCoro::Task<Result<void>> verify(AiAssistantSettings settings) = 0;
};

class AiTuningRepositoryImpl final : public AiTuningRepository {
  public:
    AiTuningRepositoryImpl(std::shared_ptr<ClaudeApiDataSource> client, std::shared_ptr<AiImageProcessor> images);
    QCoro::Task<Result<AiExchange>> ask(AiTuningQuestion question) override;
    QCoro::Task<Result<AiImage>> prepareImage(AiImageInput input) override;
    QCoro::Task<Result<void>> verify(AiAssistantSettings settings) override;

  private:
    std::shared_ptr<ClaudeApiDataSource> _client;
    std::shared_ptr<AiImageProcessor> _images;
};

// missingKey "No API key set" without asking when the key is blank; InvalidInput "Empty
// question" when the question is blank.
class AskTuningAssistant {
  public:
    explicit AskTuningAssistant(std::shared_ptr<AiTuningRepository> repository) : _repository(std::move(repository)) {}
    QCoro::Task<Result<AiExchange>> call(AiTuningQuestion question) const;

  private:
    std::shared_ptr<AiTuningRepository> _repository;
};

class PrepareAiImage {
  public:
    explicit PrepareAiImage(std::shared_ptr<AiTuningRepository> repository) : _repository(std::move(repository)) {}
    QCoro::Task<Result<AiImage>> call(AiImageInput input) const { return _repository->prepareImage(std::move(input)); }

  private:
    std::shared_ptr<AiTuningRepository> _repository;
};

}  // namespace kestrix
