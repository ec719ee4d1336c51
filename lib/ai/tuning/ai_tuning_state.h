#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "ai/client/ai_usage.h"
#include "ai/settings/ai_assistant_settings.h"
#include "ai/tuning/ai_exchange.h"
#include "ai/tuning/ai_image.h"
#include "ai/tuning/ai_saved_conversation.h"
#include "core/failure.h"

namespace kestrix {

enum class AiTuningStatus {
    loading,  // settings not yet read
    idle,
    sending,  // a question is being answered
};

// One conversation with the tuning assistant as the dialog shows it. Published states are never
// changed; `serial` changes only when the conversation is replaced by a new one.
struct AiTuningState {
    AiTuningStatus status = AiTuningStatus::loading;
    // The key and the model of this dialog; the model may differ from the stored one.
    std::optional<AiAssistantSettings> settings;
    // The vehicle as the first question saw it.
    std::optional<AiTuningContext> context;
    std::vector<AiExchange> exchanges;  // oldest first
    std::optional<QString> pendingQuestion;
    std::optional<Failure> failure;  // of the last settings read or question
    std::optional<QString> focusedParam;
    int focusSerial = 0;
    std::vector<AiImage> attachments;  // for the next question
    int preparingImages = 0;
    std::optional<Failure> attachmentFailure;
    std::vector<AiImage> pendingImages;  // of the question being answered
    int serial = 0;
    std::optional<AiSavedConversationSummary> saved;
    std::optional<std::vector<AiSavedConversationSummary>> savedList;
    bool savedListLoading = false;
    std::optional<Failure> saveFailure;
    std::optional<Failure> historyFailure;

    // Pictures of every exchange and of the question being answered.
    int sentImages() const;
    // How many more pictures may be added now, never below 0.
    int imageRoom() const;
    // The attachments break the per-question or the per-conversation limit.
    bool tooManyAttachments() const;
    bool hasKey() const { return settings && settings->hasKey(); }
    AiUsage usage() const;
    double costUsd() const;
    std::vector<AiTuningAnswer> answers() const;

    // The same conversation serial; the dialog and composer read the rest.
    bool operator==(const AiTuningState&) const = default;
};

// The room for pictures without the floor at 0: the state holder stops a batch at 0 or less.
int aiImageRoomUnclamped(const AiTuningState& state);

// "Too many pictures", of kind tooManyImages.
Failure tooManyAiImagesFailure();

}  // namespace kestrix
