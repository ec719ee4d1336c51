/*
 * Checks that a conversation has content, then hands it to the repository and passes the
 * repository's result back unchanged.
 */
#include "ai/tuning/ai_conversation_repository.h"

namespace kestrix {

QCoro::Task<Result<void>> SaveAiConversation::call(AiSavedConversation conversation) const {
    if (conversation.exchanges.empty())
        co_return fail(Failure::invalidInput(QStringLiteral("Nothing to save in an empty conversation")));
    // The coroutine's own share keeps the repository alive while save() runs, even if this object
    // is destroyed meanwhile.
    std::shared_ptr<AiConversationRepository> repository = _repository;
    co_return co_await repository->save(std::move(conversation));
}

}  // namespace kestrix
