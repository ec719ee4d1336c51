/*
 * Stands in for the service, the saved conversations and the settings behind the tuning state
 * holder, so that a test decides when an asynchronous step ends. An event goes into the holder,
 * its use cases call the fakes, and a call that has to wait parks a reply in a queue until the
 * test settles it. The rig pumps the event loop after an added event, and settling pumps it again,
 * so the state can be read right afterwards. A reply can be settled only once the event that asks
 * for it has been added.
 */
#pragma once

// The tuning assistant's state holder over in-memory repositories: answers, pictures and saved
// files are settled when the test says so.

#include <QCoreApplication>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "ai/client/ai_assistant_failure.h"
#include "ai/tuning/ai_tuning_bloc.h"
#include "core/fake_clock.h"
#include "native/awaited_reply.h"

namespace kestrix::test {

// One pass may resume a coroutine that queues more work, so a fixed number of passes lets a chain
// of steps run out. It does not wait for timers that are not due yet.
inline void pumpAi() {
    for (int i = 0; i < 30; ++i) QCoreApplication::processEvents();
}

// A request that waits until the test settles it.
template <typename T>
class HeldReplies {
  public:
    // The fallback is returned when the wait ends without a value. The reply is queued before the
    // await, so settle() finds it as soon as the caller is suspended.
    QCoro::Task<T> wait(T fallback) {
        auto reply = std::make_shared<AwaitedReply<T>>();
        _replies.push_back(reply);
        // The hour is measured on this object's own clock, which nothing here advances, so
        // settling is the way a wait ends.
        auto waiting = AwaitedReply<T>::within(reply, _clock, std::chrono::hours(1));
        std::optional<T> answer = co_await waiting;
        co_return answer ? *answer : fallback;
    }
    int waiting() const { return static_cast<int>(_replies.size()); }
    // Answers the oldest waiting call: with two questions held, the first settle goes to the first
    // question. At least one call must be waiting, because front() on an empty deque is undefined.
    void settle(T value) {
        auto reply = _replies.front();
        // Popped before completing, so a caller that resumes and waits again joins a queue without
        // the settled entry. The local pointer keeps the reply alive meanwhile.
        _replies.pop_front();
        reply->complete(std::move(value));
        pumpAi();
    }

  private:
    FakeClock _clock;
    std::deque<std::shared_ptr<AwaitedReply<T>>> _replies;
};

class FakeTuningRepository final : public AiTuningRepository {
  public:
    QCoro::Task<Result<AiExchange>> ask(AiTuningQuestion question) override {
        // Recorded before the wait, so a test can inspect the question while its answer is still
        // held.
        asked.push_back(question);
        co_return co_await answers.wait(fail(Failure::timeout(QStringLiteral("unanswered"))));
    }
    QCoro::Task<Result<AiImage>> prepareImage(AiImageInput input) override {
        prepared.push_back(input.name);
        // Checked before the empty-bytes rule: a held picture gets whatever result the test
        // settles, even if its bytes are empty.
        if (holdPictures) co_return co_await pictures.wait(fail(Failure::timeout(QStringLiteral("unprepared"))));
        if (input.bytes.isEmpty())
            co_return fail(aiAssistantFailure(QStringLiteral("Not a picture"), AiAssistantFailureKind::unsupportedImage));
        // The bytes are never decoded. Whatever is passed in comes back unchanged as a PNG of 750
        // by 100.
        co_return AiImage{input.name, QStringLiteral("image/png"), input.bytes, 750, 100};
    }
    QCoro::Task<Result<void>> verify(AiAssistantSettings) override { co_return Result<void>{}; }

    std::vector<AiTuningQuestion> asked;
    std::vector<QString> prepared;
    HeldReplies<Result<AiExchange>> answers;
    bool holdPictures = false;
    HeldReplies<Result<AiImage>> pictures;
};

// Saved conversations in memory; writes wait for the test when `holdWrites` is set.
class MemoryConversations final : public AiConversationRepository {
  public:
    QCoro::Task<Result<std::vector<AiSavedConversationSummary>>> list() override {
        if (listFailure) co_return fail(*listFailure);
        std::vector<AiSavedConversationSummary> out;
        for (const auto& [id, conversation] : files) out.push_back(conversation.summary());
        // Newest first. The map yields ids in key order, and conversations with equal times come
        // out in no guaranteed order.
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.updatedAt > b.updatedAt; });
        co_return out;
    }
    QCoro::Task<Result<AiSavedConversation>> load(QString id) override {
        auto it = files.find(id);
        // An unknown id is a storage failure, not an empty conversation.
        if (it == files.end())
            co_return fail(aiAssistantFailure(QStringLiteral("AiConversationFormatException: not found"),
                                              AiAssistantFailureKind::storage));
        co_return it->second;
    }
    QCoro::Task<Result<void>> save(AiSavedConversation conversation) override {
        // Keeps attempts, including those that fail below, while `files` changes only after a
        // write succeeds. Comparing the two shows whether a save was tried or was stored.
        writes.push_back(conversation);
        // Holding takes precedence, so `failWrites` has no effect while it is set. To fail a held
        // write, settle it with a failure.
        if (holdWrites) {
            Result<void> outcome = co_await held.wait(Result<void>{});
            if (!outcome) co_return outcome;
        } else if (failWrites) {
            co_return fail(aiAssistantFailure(QStringLiteral("disk full"), AiAssistantFailureKind::storage));
        }
        files[conversation.id] = conversation;
        co_return Result<void>{};
    }
    QCoro::Task<Result<void>> remove(QString id) override {
        // Erasing an id that is not there does nothing, so removing twice still succeeds.
        files.erase(id);
        co_return Result<void>{};
    }

    std::map<QString, AiSavedConversation> files;
    std::vector<AiSavedConversation> writes;
    bool failWrites = false;
    bool holdWrites = false;
    HeldReplies<Result<void>> held;
    std::optional<Failure> listFailure;
};

class MemorySettings final : public AiAssistantSettingsRepository {
  public:
    QCoro::Task<Result<AiAssistantSettings>> getSettings() override { co_return settings; }
    // Accepts the change and drops it, so getSettings() keeps returning the field below.
    QCoro::Task<Result<void>> saveSettings(AiAssistantSettings, AiSettingsParts) override { co_return Result<void>{}; }
    // Held as a Result so that a test can put a failure here and make loading the settings fail.
    Result<AiAssistantSettings> settings = AiAssistantSettings{QStringLiteral("sk-test"), AiModelOption::sonnet55};
};

inline AiTuningAnswer answerWith(std::vector<AiParamSuggestion> suggestions, QString summary = QStringLiteral("懸停晃動"),
                                 std::vector<AiRelatedParam> related = {}) {
    AiTuningAnswer answer;
    answer.summary = std::move(summary);
    answer.diagnosis = QStringLiteral("橫滾速率增益偏高。");
    answer.suggestions = std::move(suggestions);
    answer.relatedParams = std::move(related);
    answer.usage = AiUsage{1200, 800, 0, 0};
    answer.model = QStringLiteral("claude-sonnet-5-5");
    return answer;
}

inline AiExchange exchangeOf(QString question, AiTuningAnswer answer, std::vector<AiImage> images = {},
                             AiModelOption model = AiModelOption::sonnet55) {
    AiExchange exchange;
    exchange.question = std::move(question);
    exchange.model = model;
    exchange.images = std::move(images);
    exchange.answer = std::move(answer);
    // Only the roles are filled in. The turns carry nothing of the question or the answer, so they
    // are no use for checking wire content.
    exchange.wireRequest = {{"role", "user"}, {"content", nlohmann::ordered_json::array()}};
    exchange.wireResponse = {{"role", "assistant"}, {"content", nlohmann::ordered_json::array()}};
    return exchange;
}

inline AiImageInput pictureInput(QString name) { return AiImageInput{std::move(name), QByteArray("png-bytes")}; }

// No types are given, and the two counts stay 1 however many values are passed.
inline AiTuningContext contextOf(ParameterValues values, QString vehicle = QStringLiteral("PX4")) {
    return AiTuningContext{vehicle, QStringLiteral("v1.15.0"),
                           ParameterSet(std::move(values), {}, 1, 1, ParameterSyncStatus::complete)};
}

// The holder over the fakes, its wall clock at 2026-03-05 08:04:09.120 UTC.
struct AiTuningRig {
    // The fakes and the clock are declared before the holder because its initialiser uses them and
    // members are built in declaration order.
    std::shared_ptr<MemorySettings> settings = std::make_shared<MemorySettings>();
    std::shared_ptr<FakeTuningRepository> tuning = std::make_shared<FakeTuningRepository>();
    std::shared_ptr<MemoryConversations> conversations = std::make_shared<MemoryConversations>();
    FakeClock clock{FakeClock::WallTime(std::chrono::milliseconds(1772697849120))};
    // Asking and preparing pictures share one fake, as do the four conversation use cases, so a
    // saved conversation can be listed and loaded again.
    std::shared_ptr<AiTuningBloc> bloc = std::make_shared<AiTuningBloc>(
        AiTuningBloc::UseCases{
            .getSettings = std::make_shared<GetAiAssistantSettings>(settings),
            .ask = std::make_shared<AskTuningAssistant>(tuning),
            .prepareImage = std::make_shared<PrepareAiImage>(tuning),
            .list = std::make_shared<ListAiConversations>(conversations),
            .load = std::make_shared<LoadAiConversation>(conversations),
            .save = std::make_shared<SaveAiConversation>(conversations),
            .remove = std::make_shared<DeleteAiConversation>(conversations),
        },
        clock);

    const AiTuningState& state() const { return bloc->state(); }
    void add(AiTuningEvent event) {
        bloc->add(std::move(event));
        pumpAi();
    }
    void open() { add(AiTuningOpened{}); }
    // Leaves the question waiting in `tuning->answers`, which lets a test look at the state before
    // the answer arrives.
    void ask(QString question, ParameterValues values = {{QStringLiteral("MC_ROLLRATE_P"), 0.15}}) {
        add(AiTuningQuestionSubmitted{std::move(question), contextOf(std::move(values))});
    }
    // Asks and answers at once.
    void exchange(QString question, AiTuningAnswer answer = answerWith({})) {
        ask(question);
        // Settles the oldest waiting question, so no earlier one may still be held, or it would
        // receive this answer instead.
        tuning->answers.settle(exchangeOf(question, std::move(answer)));
    }
};

}  // namespace kestrix::test
