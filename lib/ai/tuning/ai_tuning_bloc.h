#pragma once

#include <memory>

#include "ai/settings/ai_assistant_settings_use_cases.h"
#include "ai/tuning/ai_conversation_repository.h"
#include "ai/tuning/ai_tuning_events.h"
#include "ai/tuning/ai_tuning_state.h"
#include "ai/tuning/ai_tuning_repository.h"
#include "core/bloc.h"
#include "core/clock.h"

namespace kestrix {

// The conversation behind the AI tuning dialog of one visit of the setup page: settings, the
// vehicle context, the answered exchanges, the question in flight, the pictures for the next
// question and the saved file of the conversation. It never writes parameters.
class AiTuningBloc : public Bloc<AiTuningState, AiTuningEvent> {
  public:
    struct UseCases {
        std::shared_ptr<GetAiAssistantSettings> getSettings;
        std::shared_ptr<AskTuningAssistant> ask;
        std::shared_ptr<PrepareAiImage> prepareImage;
        std::shared_ptr<ListAiConversations> list;
        std::shared_ptr<LoadAiConversation> load;
        std::shared_ptr<SaveAiConversation> save;
        std::shared_ptr<DeleteAiConversation> remove;
    };

    explicit AiTuningBloc(UseCases useCases, Clock& clock = systemClock());

  private:
    QCoro::Task<void> onOpened(AiTuningOpened, Emitter<AiTuningState> out);
    QCoro::Task<void> onQuestion(AiTuningQuestionSubmitted event, Emitter<AiTuningState> out);
    void onCancelled(const AiTuningCancelled&, Emitter<AiTuningState> out);
    void onModelChanged(const AiTuningModelChanged& event, Emitter<AiTuningState> out);
    void onParamFocused(const AiTuningParamFocused& event, Emitter<AiTuningState> out);
    QCoro::Task<void> onImagesAdded(AiTuningImagesAdded event, Emitter<AiTuningState> out);
    void onImageRemoved(const AiTuningImageRemoved& event, Emitter<AiTuningState> out);
    void onReset(const AiTuningConversationReset&, Emitter<AiTuningState> out);
    QCoro::Task<void> onSaveRequested(AiTuningSaveRequested, Emitter<AiTuningState> out);
    QCoro::Task<void> onSavedListRequested(AiTuningSavedListRequested, Emitter<AiTuningState> out);
    QCoro::Task<void> onSavedOpened(AiTuningSavedConversationOpened event, Emitter<AiTuningState> out);
    QCoro::Task<void> onSavedDeleted(AiTuningSavedConversationDeleted event, Emitter<AiTuningState> out);
    QCoro::Task<void> onSavedRenamed(AiTuningSavedConversationRenamed event, Emitter<AiTuningState> out);

    // Writes the conversation on screen to its saved file again, when it has one.
    QCoro::Task<void> persist(Emitter<AiTuningState> out);

    UseCases _useCases;
    Clock& _clock;
    // Raised by every accepted question, cancel, reset and opening: a reply is applied only
    // while it still holds the value taken when its question was sent.
    int _questionGeneration = 0;
};

// The saved list with each entry of the summary's id replaced in place; none stays none.
std::optional<std::vector<AiSavedConversationSummary>> replacedInList(
    const std::optional<std::vector<AiSavedConversationSummary>>& list, const AiSavedConversationSummary& summary);

}  // namespace kestrix
