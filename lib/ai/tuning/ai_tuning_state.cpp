/*
 * Counts pictures and sums token usage and cost over one conversation. The limits build on
 * sentImages, so answered questions, the one in flight and the waiting attachments all weigh on
 * what may still be added.
 */
#include "ai/tuning/ai_tuning_state.h"

#include <algorithm>

#include "ai/client/ai_assistant_failure.h"

namespace kestrix {

int AiTuningState::sentImages() const {
    int count = static_cast<int>(pendingImages.size());
    for (const AiExchange& exchange : exchanges) count += static_cast<int>(exchange.images.size());
    return count;
}

int aiImageRoomUnclamped(const AiTuningState& state) {
    const int waiting = static_cast<int>(state.attachments.size()) + state.preparingImages;
    // Pictures still being prepared already take up room. The tighter limit wins, and the result
    // turns negative once more pictures wait than fit.
    return std::min(kAiImagesPerQuestion - waiting, kAiImagesPerConversation - state.sentImages() - waiting);
}

int AiTuningState::imageRoom() const { return std::max(0, aiImageRoomUnclamped(*this)); }

bool AiTuningState::tooManyAttachments() const {
    const int count = static_cast<int>(attachments.size());
    // Reaching a limit exactly is allowed. Unlike the room, this leaves out pictures still being
    // prepared.
    return count > kAiImagesPerQuestion || sentImages() + count > kAiImagesPerConversation;
}

AiUsage AiTuningState::usage() const {
    AiUsage sum;
    for (const AiExchange& exchange : exchanges) sum = sum + exchange.answer.usage;
    return sum;
}

double AiTuningState::costUsd() const {
    double sum = 0.0;
    for (const AiExchange& exchange : exchanges) sum += exchange.costUsd();
    return sum;
}

std::vector<AiTuningAnswer> AiTuningState::answers() const {
    std::vector<AiTuningAnswer> out;
    out.reserve(exchanges.size());
    for (const AiExchange& exchange : exchanges) out.push_back(exchange.answer);
    return out;
}

Failure tooManyAiImagesFailure() {
    return aiAssistantFailure(QStringLiteral("Too many pictures"), AiAssistantFailureKind::tooManyImages);
}

}  // namespace kestrix
