#pragma once

#include <nlohmann/json.hpp>

#include "ai/client/ai_model_option.h"

namespace kestrix {

// Token counts of one reply.
struct AiUsage {
    long long inputTokens = 0;
    long long outputTokens = 0;
    long long cacheReadTokens = 0;
    long long cacheWriteTokens = 0;

    AiUsage operator+(const AiUsage& other) const {
        return {inputTokens + other.inputTokens, outputTokens + other.outputTokens,
                cacheReadTokens + other.cacheReadTokens, cacheWriteTokens + other.cacheWriteTokens};
    }
    bool operator==(const AiUsage&) const = default;
};

// The reply's "usage" value; counts that are not integers read as 0. Never fails.
AiUsage parseAiUsage(const nlohmann::ordered_json& value);

// US dollars at the option's prices; cache reads cost a tenth of input, cache writes 1.25 times.
double aiUsageCost(const AiUsage& usage, AiModelOption option);

}  // namespace kestrix
