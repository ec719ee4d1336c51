#include "ai/tuning/ai_conversation_repository_impl.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <variant>

#include "ai/client/ai_assistant_failure.h"
#include "ai/tuning/ai_conversation_codec.h"
#include "core/worker_task.h"

namespace kestrix {

namespace {

Failure storageFailure(const std::exception& error) {
    // The codec's faults carry their type name, as the operator's storage text shows them.
    if (const auto* format = dynamic_cast<const AiConversationFormatException*>(&error))
        return aiAssistantFailure(format->toString(), AiAssistantFailureKind::storage);
    return aiAssistantFailure(QString::fromUtf8(error.what()), AiAssistantFailureKind::storage);
}

// Runs codec work on a worker: a conversation with its pictures is megabytes of JSON and
// Base64. A format fault comes back as itself, anything else as its text.
template <typename T>
QCoro::Task<T> codecOnWorker(std::function<T()> work) {
    using Outcome = std::variant<T, AiConversationFormatException>;
    auto future = startOnWorker([work = std::move(work)]() -> Outcome {
        try {
            return work();
        } catch (const AiConversationFormatException& error) {
            return error;
        }
    });
    WorkerOutcome<Outcome> outcome = co_await future;
    if (!outcome.value) throw std::runtime_error(outcome.error);
    if (auto* fault = std::get_if<AiConversationFormatException>(&*outcome.value)) throw *fault;
    co_return std::get<T>(std::move(*outcome.value));
}

}  // namespace

AiConversationRepositoryImpl::AiConversationRepositoryImpl(std::shared_ptr<AiConversationDataSource> files)
    : _files(std::move(files)) {}

QCoro::Task<Result<std::vector<AiSavedConversationSummary>>> AiConversationRepositoryImpl::list() {
    std::shared_ptr<AiConversationDataSource> files = _files;
    std::optional<Failure> failure;
    try {
        const auto headers = co_await files->readHeaders();
        std::vector<AiSavedConversationSummary> summaries;
        for (const auto& [stem, line] : headers) {
            try {
                AiSavedConversationSummary summary = decodeAiSavedConversationHeader(line);
                if (summary.id == stem && AiConversationDataSource::isSafeId(summary.id))
                    summaries.push_back(std::move(summary));
            } catch (const AiConversationFormatException&) {
                // Unreadable files are left out.
            }
        }
        std::stable_sort(summaries.begin(), summaries.end(),
                         [](const auto& a, const auto& b) { return a.updatedAt > b.updatedAt; });
        co_return summaries;
    } catch (const std::exception& error) {
        failure = storageFailure(error);
    }
    co_return fail(*failure);
}

QCoro::Task<Result<AiSavedConversation>> AiConversationRepositoryImpl::load(QString id) {
    std::shared_ptr<AiConversationDataSource> files = _files;
    std::optional<Failure> failure;
    try {
        const std::optional<QByteArray> text = co_await files->read(id);
        if (!text) throw AiConversationFormatException(QStringLiteral("not found"));
        const QByteArray bytes = *text;
        // Named: GCC 12 destroys a temporary of a co_await expression twice.
        std::function<AiSavedConversation()> decode = [bytes] { return decodeAiSavedConversation(bytes); };
        AiSavedConversation conversation = co_await codecOnWorker<AiSavedConversation>(std::move(decode));
        // The id inside the file becomes a file name on the next save: it must be this one.
        if (conversation.id != id)
            throw AiConversationFormatException(QStringLiteral("id does not match its file name"));
        co_return conversation;
    } catch (const std::exception& error) {
        failure = storageFailure(error);
    }
    co_return fail(*failure);
}

QCoro::Task<Result<void>> AiConversationRepositoryImpl::save(AiSavedConversation conversation) {
    std::shared_ptr<AiConversationDataSource> files = _files;
    std::optional<Failure> failure;
    try {
        const QString id = conversation.id;
        auto shared = std::make_shared<const AiSavedConversation>(std::move(conversation));
        // Named: GCC 12 destroys a temporary of a co_await expression twice.
        std::function<QByteArray()> encode = [shared] { return encodeAiSavedConversation(*shared); };
        co_await files->writeFrom(id, std::move(encode));
        co_return Result<void>{};
    } catch (const std::exception& error) {
        failure = storageFailure(error);
    }
    co_return fail(*failure);
}

QCoro::Task<Result<void>> AiConversationRepositoryImpl::remove(QString id) {
    std::shared_ptr<AiConversationDataSource> files = _files;
    std::optional<Failure> failure;
    try {
        co_await files->remove(id);
        co_return Result<void>{};
    } catch (const std::exception& error) {
        failure = storageFailure(error);
    }
    co_return fail(*failure);
}

}  // namespace kestrix
