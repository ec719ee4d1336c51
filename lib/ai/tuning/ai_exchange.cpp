#include "ai/tuning/ai_exchange.h"

namespace kestrix {

bool AiExchange::fellBack() const { return !answer.model.isEmpty() && answer.model != aiModelId(model); }

double AiExchange::costUsd() const {
    // A fallback model that is not one of ours is priced as the model asked.
    AiModelOption priced = model;
    for (AiModelOption option : kAiModelOptions) {
        if (aiModelId(option) == answer.model) {
            priced = option;
            break;
        }
    }
    return aiUsageCost(answer.usage, priced);
}

}  // namespace kestrix
