/*
 * Runs the tuning dialog's conversation through event handlers that copy the current state, change
 * the copy and emit it. Handlers that wait for a use case read the state again afterwards, because
 * other events may have changed it meanwhile. Three marks tell whether a result still counts: the
 * question generation for replies, the state's serial for a conversation replaced by reset or
 * opening, and the saved id for writes. A save request gives the conversation an id; from then on
 * its new exchanges and renames go through persist, which rewrites the stored conversation.
 */
#include "ai/tuning/ai_tuning_bloc.h"

#include <chrono>

#include "ai/client/ai_assistant_failure.h"
#include "ai/tuning/ai_tuning_question.h"

namespace kestrix {

namespace {

// Local time to the millisecond, as saved conversations keep it.
QDateTime savedTimeOf(Clock::WallTime time) {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

// Asked when only pictures are attached.
const QString kPictureQuestion = QStringLiteral("請依附上的圖片分析問題");

}  // namespace

std::optional<std::vector<AiSavedConversationSummary>> replacedInList(
    const std::optional<std::vector<AiSavedConversationSummary>>& list, const AiSavedConversationSummary& summary) {
    if (!list) return std::nullopt;
    std::vector<AiSavedConversationSummary> out = *list;
    // An id that is not in the list changes nothing, and the order stays as it was.
    for (AiSavedConversationSummary& entry : out) {
        if (entry.id == summary.id) entry = summary;
    }
    return out;
}

AiTuningBloc::AiTuningBloc(UseCases useCases, Clock& clock)
    : Bloc(AiTuningState{}), _useCases(std::move(useCases)), _clock(clock) {
    on<AiTuningOpened>(&AiTuningBloc::onOpened, EventConcurrency::droppable);
    on<AiTuningQuestionSubmitted>(&AiTuningBloc::onQuestion, EventConcurrency::restartable);
    on<AiTuningCancelled>(&AiTuningBloc::onCancelled);
    on<AiTuningModelChanged>(&AiTuningBloc::onModelChanged);
    on<AiTuningParamFocused>(&AiTuningBloc::onParamFocused);
    on<AiTuningImagesAdded>(&AiTuningBloc::onImagesAdded, EventConcurrency::sequential);
    on<AiTuningImageRemoved>(&AiTuningBloc::onImageRemoved);
    on<AiTuningConversationReset>(&AiTuningBloc::onReset);
    on<AiTuningSaveRequested>(&AiTuningBloc::onSaveRequested, EventConcurrency::droppable);
    on<AiTuningSavedListRequested>(&AiTuningBloc::onSavedListRequested, EventConcurrency::restartable);
    on<AiTuningSavedConversationOpened>(&AiTuningBloc::onSavedOpened, EventConcurrency::droppable);
    on<AiTuningSavedConversationDeleted>(&AiTuningBloc::onSavedDeleted);
    on<AiTuningSavedConversationRenamed>(&AiTuningBloc::onSavedRenamed, EventConcurrency::sequential);
}

QCoro::Task<void> AiTuningBloc::onOpened(AiTuningOpened, Emitter<AiTuningState> out) {
    // The local shared pointer keeps the use case alive during the wait, even if this object goes
    // away; the handlers below do the same.
    const std::shared_ptr<GetAiAssistantSettings> getSettings = _useCases.getSettings;
    const Result<AiAssistantSettings> read = co_await getSettings->call();
    if (out.isDone()) co_return;
    AiTuningState next = out.state();
    // A question sent while the settings were being read keeps its sending status.
    if (next.status != AiTuningStatus::sending) next.status = AiTuningStatus::idle;
    if (read) {
        AiAssistantSettings settings = *read;
        // A running conversation keeps the model it was asked with.
        if (next.settings && !next.exchanges.empty()) settings.model = next.settings->model;
        next.settings = settings;
        // Settings that could be read make an earlier missing-key failure outdated; other failures
        // stay visible.
        if (next.failure && aiFailureKindOf(*next.failure) == AiAssistantFailureKind::missingKey) next.failure.reset();
    } else {
        // Settings read earlier stay in place. If there are none, onQuestion ignores questions.
        next.failure = read.error();
    }
    out(std::move(next));
}

// Publishes the sending state, waits for the reply, then either appends the exchange or hands the
// pictures back with the failure.
QCoro::Task<void> AiTuningBloc::onQuestion(AiTuningQuestionSubmitted event, Emitter<AiTuningState> out) {
    AiTuningState state = out.state();
    if (!state.settings) co_return;
    const std::vector<AiImage> images = state.attachments;
    QString text = event.question.trimmed();
    if (text.isEmpty() && !images.empty()) text = kPictureQuestion;
    // While a picture is still being prepared the question is refused, since it would go out
    // without that picture.
    if (text.isEmpty() || state.preparingImages > 0) co_return;
    if (state.tooManyAttachments()) {
        state.attachmentFailure = tooManyAiImagesFailure();
        out(std::move(state));
        co_return;
    }
    // Taken before the wait. If this question gets 4 and a cancel raises the counter to 5, the
    // late reply finds 4 != 5 and is dropped.
    const int generation = ++_questionGeneration;
    // The first question fixes the context for the whole conversation; follow-ups reuse it, and
    // the event's present parameter values travel beside it.
    const AiTuningContext context = state.context ? *state.context : event.context;
    AiTuningQuestion question{*state.settings, context, text, images, state.exchanges,
                              event.context.parameters.values()};
    state.status = AiTuningStatus::sending;
    state.context = context;
    state.pendingQuestion = text;
    // The pictures move from the attachments to the pending ones, where onCancelled finds them
    // again.
    state.pendingImages = images;
    state.attachments.clear();
    state.failure.reset();
    state.attachmentFailure.reset();
    out(std::move(state));

    const std::shared_ptr<AskTuningAssistant> ask = _useCases.ask;
    const Result<AiExchange> result = co_await ask->call(std::move(question));
    if (out.isDone() || generation != _questionGeneration) co_return;
    AiTuningState next = out.state();
    next.status = AiTuningStatus::idle;
    next.pendingQuestion.reset();
    next.pendingImages.clear();
    if (result) {
        next.exchanges.push_back(*result);
        // Read before the state is moved away on the next line.
        const bool saved = next.saved.has_value();
        out(std::move(next));
        // persist takes the exchanges from the emitted state, so the new one must be emitted
        // first.
        if (saved) co_await persist(out);
        co_return;
    }
    next.failure = result.error();
    // The pictures come back for another try, ahead of those added meanwhile.
    std::vector<AiImage> back = images;
    back.insert(back.end(), next.attachments.begin(), next.attachments.end());
    next.attachments = std::move(back);
    // With no answered exchange the context is let go, and the next question brings a fresh one.
    if (next.exchanges.empty()) next.context.reset();
    out(std::move(next));
}

void AiTuningBloc::onCancelled(const AiTuningCancelled&, Emitter<AiTuningState> out) {
    AiTuningState next = out.state();
    if (next.status != AiTuningStatus::sending) return;
    // The request itself is not stopped here; the raised counter makes onQuestion ignore its
    // reply.
    ++_questionGeneration;
    next.status = AiTuningStatus::idle;
    next.pendingQuestion.reset();
    std::vector<AiImage> back = next.pendingImages;
    back.insert(back.end(), next.attachments.begin(), next.attachments.end());
    // Same order as after a failure: the sent pictures first, then those added during the wait.
    next.attachments = std::move(back);
    next.pendingImages.clear();
    if (next.exchanges.empty()) next.context.reset();
    out(std::move(next));
}

void AiTuningBloc::onModelChanged(const AiTuningModelChanged& event, Emitter<AiTuningState> out) {
    AiTuningState next = out.state();
    if (!next.settings) return;
    // Changes only this state; no use case is called to store the choice.
    next.settings->model = event.model;
    out(std::move(next));
}

void AiTuningBloc::onParamFocused(const AiTuningParamFocused& event, Emitter<AiTuningState> out) {
    AiTuningState next = out.state();
    next.focusedParam = event.param;
    // Lets a second focus on the same parameter be told from the first, as the name alone would
    // not change.
    ++next.focusSerial;
    out(std::move(next));
}

// Prepares the pictures one after another, emitting after each, so finished ones appear while the
// rest are still in work.
QCoro::Task<void> AiTuningBloc::onImagesAdded(AiTuningImagesAdded event, Emitter<AiTuningState> out) {
    const int serial = event.serial;
    // The event carries the serial of the conversation it was meant for; after a reset or opening
    // it no longer matches.
    if (out.state().serial != serial) co_return;
    {
        AiTuningState next = out.state();
        next.attachmentFailure.reset();
        out(std::move(next));
    }
    const std::shared_ptr<PrepareAiImage> prepare = _useCases.prepareImage;
    for (const AiImageInput& input : event.images) {
        if (out.isDone() || out.state().serial != serial) co_return;
        // Checked again for each picture, because those before it have taken room. Pictures
        // already added stay when the limit ends the loop.
        if (aiImageRoomUnclamped(out.state()) <= 0) {
            AiTuningState next = out.state();
            next.attachmentFailure = tooManyAiImagesFailure();
            out(std::move(next));
            co_return;
        }
        {
            AiTuningState next = out.state();
            // Raised by one before the wait and lowered by one after it; onQuestion refuses to
            // send while it is above zero.
            ++next.preparingImages;
            out(std::move(next));
        }
        const Result<AiImage> prepared = co_await prepare->call(input);
        // A new conversation started meanwhile: its count starts at 0, the picture is dropped.
        if (out.isDone() || out.state().serial != serial) co_return;
        // Read again after the wait, so that a picture removed meanwhile does not come back.
        AiTuningState next = out.state();
        --next.preparingImages;
        if (prepared) {
            next.attachments.push_back(*prepared);
        } else {
            // One picture that fails does not end the batch; the loop goes on with the next.
            next.attachmentFailure = prepared.error();
        }
        out(std::move(next));
    }
}

void AiTuningBloc::onImageRemoved(const AiTuningImageRemoved& event, Emitter<AiTuningState> out) {
    AiTuningState next = out.state();
    // An index outside the present list is ignored, for instance a second removal of the last
    // picture.
    if (event.index < 0 || event.index >= static_cast<int>(next.attachments.size())) return;
    next.attachments.erase(next.attachments.begin() + event.index);
    next.attachmentFailure.reset();
    out(std::move(next));
}

// Starts from a default state and carries over only what outlives a conversation: settings, saved
// list and a loading status.
void AiTuningBloc::onReset(const AiTuningConversationReset&, Emitter<AiTuningState> out) {
    // Makes a question still in flight drop its reply instead of adding it to the new
    // conversation.
    ++_questionGeneration;
    const AiTuningState& state = out.state();
    AiTuningState next;
    // Loading stays because onOpened is still waiting and will set idle itself.
    next.status = state.status == AiTuningStatus::loading ? AiTuningStatus::loading : AiTuningStatus::idle;
    next.settings = state.settings;
    next.savedList = state.savedList;
    // The new serial makes picture preparations and writes of the old conversation drop their
    // results.
    next.serial = state.serial + 1;
    out(std::move(next));
}

QCoro::Task<void> AiTuningBloc::persist(Emitter<AiTuningState> out) {
    const AiTuningState& state = out.state();
    if (!state.saved || !state.context || state.exchanges.empty()) co_return;
    // Serial and id are copied before the wait, to be compared with whatever state is current
    // after it.
    const int serial = state.serial;
    const QString id = state.saved->id;
    AiSavedConversation conversation{id,
                                     state.saved->title,
                                     state.saved->createdAt,
                                     savedTimeOf(_clock.wallNow()),
                                     *state.context,
                                     state.exchanges};
    const std::shared_ptr<SaveAiConversation> save = _useCases.save;
    const Result<void> written = co_await save->call(conversation);
    if (out.isDone()) co_return;
    AiTuningState next = out.state();
    // A new conversation, another one opened, or this one deleted meanwhile.
    if (next.serial != serial || !next.saved || next.saved->id != id) co_return;
    if (!written) {
        // The saved mark stays set, so the next answered question or save request writes again.
        next.saveFailure = written.error();
        out(std::move(next));
        co_return;
    }
    // A rename made during the write wins.
    const AiSavedConversationSummary summary = conversation.summary().withTitle(next.saved->title);
    if (next.savedList) {
        // The conversation just written goes to the front and its old entry is left out: with A, B
        // listed, saving B gives B, A. A list not yet loaded stays absent.
        std::vector<AiSavedConversationSummary> list{summary};
        for (const AiSavedConversationSummary& entry : *next.savedList) {
            if (entry.id != id) list.push_back(entry);
        }
        next.savedList = std::move(list);
    }
    next.saved = summary;
    next.saveFailure.reset();
    out(std::move(next));
}

QCoro::Task<void> AiTuningBloc::onSaveRequested(AiTuningSaveRequested, Emitter<AiTuningState> out) {
    AiTuningState state = out.state();
    if (state.exchanges.empty() || !state.context) co_return;
    // A conversation that already has an id skips this block and is written under the same id
    // again.
    if (!state.saved) {
        // The id is the creation time in microseconds, at the millisecond the file keeps.
        const QDateTime at = savedTimeOf(_clock.wallNow());
        // Milliseconds times 1000: 1700000000123 becomes "1700000000123000", digits only, as the
        // store's id rule demands.
        const qint64 micros = at.toMSecsSinceEpoch() * 1000;
        // Provisional, with a cost of zero; after a successful write persist replaces it with the
        // full summary and its summed cost.
        state.saved = AiSavedConversationSummary{
            .id = QString::number(micros),
            .title = AiSavedConversationSummary::titleFor(state.exchanges.front().question),
            .createdAt = at,
            .updatedAt = at,
            .vehicle = state.context->vehicle,
            .firmware = state.context->firmware,
            .exchangeCount = static_cast<int>(state.exchanges.size()),
            .model = state.exchanges.back().model,
            .costUsd = 0.0,
        };
        // Must be emitted before persist runs, which returns at once when the state has no saved
        // mark.
        out(std::move(state));
    }
    co_await persist(out);
}

QCoro::Task<void> AiTuningBloc::onSavedListRequested(AiTuningSavedListRequested, Emitter<AiTuningState> out) {
    {
        // An older list stays in the state during loading, and also when loading fails.
        AiTuningState next = out.state();
        next.savedListLoading = true;
        next.historyFailure.reset();
        out(std::move(next));
    }
    const std::shared_ptr<ListAiConversations> list = _useCases.list;
    const Result<std::vector<AiSavedConversationSummary>> listed = co_await list->call();
    if (out.isDone()) co_return;
    AiTuningState next = out.state();
    next.savedListLoading = false;
    if (listed) {
        next.savedList = *listed;
    } else {
        next.historyFailure = listed.error();
    }
    out(std::move(next));
}

QCoro::Task<void> AiTuningBloc::onSavedOpened(AiTuningSavedConversationOpened event, Emitter<AiTuningState> out) {
    {
        AiTuningState state = out.state();
        // A running question blocks opening, and the conversation already on screen is not loaded
        // over itself.
        if (state.status == AiTuningStatus::sending || (state.saved && state.saved->id == event.id)) co_return;
        state.historyFailure.reset();
        out(std::move(state));
    }
    const std::shared_ptr<LoadAiConversation> load = _useCases.load;
    const Result<AiSavedConversation> loaded = co_await load->call(event.id);
    if (out.isDone()) co_return;
    const AiTuningState& state = out.state();
    // Checked again, because a question may have been sent during the load; the loaded
    // conversation is then dropped without a message.
    if (state.status == AiTuningStatus::sending) co_return;
    if (!loaded) {
        AiTuningState next = state;
        next.historyFailure = loaded.error();
        out(std::move(next));
        co_return;
    }
    // Raised only once loading has succeeded, so a failed load leaves the present conversation as
    // it is.
    ++_questionGeneration;
    const AiSavedConversationSummary summary = loaded->summary();
    // Built from a default state, so attachments, pending question and failures of the former
    // conversation do not carry over.
    AiTuningState next;
    next.status = state.status == AiTuningStatus::loading ? AiTuningStatus::loading : AiTuningStatus::idle;
    next.settings = state.settings;
    // For this dialog only: the stored settings keep their model.
    if (next.settings) next.settings->model = summary.model;
    next.context = loaded->context;
    next.exchanges = loaded->exchanges;
    next.serial = state.serial + 1;
    next.saved = summary;
    next.savedList = state.savedList;
    out(std::move(next));
}

QCoro::Task<void> AiTuningBloc::onSavedDeleted(AiTuningSavedConversationDeleted event, Emitter<AiTuningState> out) {
    const std::shared_ptr<DeleteAiConversation> remove = _useCases.remove;
    const Result<void> deleted = co_await remove->call(event.id);
    if (out.isDone()) co_return;
    AiTuningState next = out.state();
    if (!deleted) {
        next.historyFailure = deleted.error();
        out(std::move(next));
        co_return;
    }
    // The conversation on screen stays, now unsaved.
    if (next.saved && next.saved->id == event.id) {
        // Without this mark later answers are no longer written; a new save request creates a new
        // id.
        next.saved.reset();
        next.saveFailure.reset();
    }
    if (next.savedList) {
        // The entry is taken out directly, without asking for the whole list again.
        std::erase_if(*next.savedList, [&](const AiSavedConversationSummary& s) { return s.id == event.id; });
    }
    next.historyFailure.reset();
    out(std::move(next));
}

// Takes one of two ways: the conversation on screen is renamed in the state and written by
// persist, any other is loaded, retitled and saved.
QCoro::Task<void> AiTuningBloc::onSavedRenamed(AiTuningSavedConversationRenamed event, Emitter<AiTuningState> out) {
    const std::optional<QString> name = AiSavedConversationSummary::cleanName(event.title);
    // A name of nothing but blanks is ignored and the old title stays.
    if (!name) co_return;
    AiTuningState state = out.state();
    if (state.saved && state.saved->id == event.id) {
        // An unchanged name skips the write, which would set a new updatedAt and move the entry to
        // the front.
        if (*name == state.saved->title) co_return;
        state.saved = state.saved->withTitle(*name);
        // Shows the new title in its old place at once; persist moves the entry to the front after
        // the write.
        state.savedList = replacedInList(state.savedList, *state.saved);
        out(std::move(state));
        co_await persist(out);
        co_return;
    }
    const std::shared_ptr<LoadAiConversation> load = _useCases.load;
    const std::shared_ptr<SaveAiConversation> save = _useCases.save;
    const Result<AiSavedConversation> loaded = co_await load->call(event.id);
    if (out.isDone()) co_return;
    if (!loaded) {
        AiTuningState next = out.state();
        next.historyFailure = loaded.error();
        out(std::move(next));
        co_return;
    }
    // Its updatedAt stays: a rename of another conversation keeps its place in the list.
    const Result<void> written = co_await save->call(loaded->withTitle(*name));
    if (out.isDone()) co_return;
    // Read again after both waits; the list takes the new title only now that the write has
    // succeeded.
    AiTuningState next = out.state();
    if (!written) {
        next.historyFailure = written.error();
        out(std::move(next));
        co_return;
    }
    if (next.savedList) {
        for (AiSavedConversationSummary& entry : *next.savedList) {
            if (entry.id == event.id) entry = entry.withTitle(*name);
        }
    }
    next.historyFailure.reset();
    out(std::move(next));
}

}  // namespace kestrix
