#pragma once

#include <QString>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "ai/tuning/ai_saved_conversation.h"
#include "core/result.h"

namespace kestrix {

// The saved conversations. Every error (file system, file format, an unsafe id) comes back as
// an AI failure of kind storage with the error's text.
class AiConversationRepository {
  public:
    virtual ~AiConversationRepository() = default;
    // Newest updatedAt first; unreadable files are left out.
    virtual QCoro::Task<Result<std::vector<AiSavedConversationSummary>>> list() = 0;
    virtual QCoro::Task<Result<AiSavedConversation>> load(QString id) = 0;
    virtual QCoro::Task<Result<void>> save(AiSavedConversation conversation) = 0;
    // Succeeds also when the file is already gone.
    virtual QCoro::Task<Result<void>> remove(QString id) = 0;
};

class ListAiConversations {
  public:
    explicit ListAiConversations(std::shared_ptr<AiConversationRepository> repository)
        : _repository(std::move(repository)) {}
    QCoro::Task<Result<std::vector<AiSavedConversationSummary>>> call() const { return _repository->list(); }

  private:
    std::shared_ptr<AiConversationRepository> _repository;
};

class LoadAiConversation {
  public:
    explicit LoadAiConversation(std::shared_ptr<AiConversationRepository> repository)
        : _repository(std::move(repository)) {}
    QCoro::Task<Result<AiSavedConversation>> call(QString id) const { return _repository->load(std::move(id)); }

  private:
    std::shared_ptr<AiConversationRepository> _repository;
};

// Refuses a conversation without exchanges: InvalidInput "Nothing to save in an empty
// conversation", and nothing is written.
class SaveAiConversation {
  public:
    explicit SaveAiConversation(std::shared_ptr<AiConversationRepository> repository)
        : _repository(std::move(repository)) {}
    QCoro::Task<Result<void>> call(AiSavedConversation conversation) const;

  private:
    std::shared_ptr<AiConversationRepository> _repository;
};

class DeleteAiConversation {
  public:
    explicit DeleteAiConversation(std::shared_ptr<AiConversationRepository> repository)
        : _repository(std::move(repository)) {}
    QCoro::Task<Result<void>> call(QString id) const { return _repository->remove(std::move(id)); }

  private:
    std::shared_ptr<AiConversationRepository> _repository;
};

}  // namespace kestrix
