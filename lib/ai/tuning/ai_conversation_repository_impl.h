#pragma once

#include <memory>

#include "ai/tuning/ai_conversation_data_source.h"
#include "ai/tuning/ai_conversation_repository.h"

namespace kestrix {

// The saved conversations in their files. A file whose header names another id than its file
// name, or an id that could not be a file name, is never listed or loaded.
class AiConversationRepositoryImpl final : public AiConversationRepository {
  public:
    explicit AiConversationRepositoryImpl(std::shared_ptr<AiConversationDataSource> files);

    QCoro::Task<Result<std::vector<AiSavedConversationSummary>>> list() override;
    QCoro::Task<Result<AiSavedConversation>> load(QString id) override;
    QCoro::Task<Result<void>> save(AiSavedConversation conversation) override;
    QCoro::Task<Result<void>> remove(QString id) override;

  private:
    std::shared_ptr<AiConversationDataSource> _files;
};

}  // namespace kestrix
