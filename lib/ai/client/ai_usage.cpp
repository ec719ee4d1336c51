/*
 * Reads the token counts of a reply and prices them with the rates of the chosen model.
 */
#include "ai/client/ai_usage.h"

namespace kestrix {

namespace {

// A missing key, a string and a float such as 12.0 all count as 0.
long long count(const nlohmann::ordered_json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return 0;
    return it->get<long long>();
}

}  // namespace

AiUsage parseAiUsage(const nlohmann::ordered_json& value) {
    if (!value.is_object()) return {};
    return {count(value, "input_tokens"), count(value, "output_tokens"), count(value, "cache_read_input_tokens"),
            count(value, "cache_creation_input_tokens")};
}

double aiUsageCost(const AiUsage& usage, AiModelOption option) {
    const double input = aiModelInputPrice(option);
    const double output = aiModelOutputPrice(option);
    // Cached tokens are added to inputTokens, not taken out of it. At prices of 2 and 10, 1000
    // input, 10000 cache-read and 500 output tokens cost (2000 + 2000 + 5000) / 1000000 = 0.009.
    return (static_cast<double>(usage.inputTokens) * input + static_cast<double>(usage.cacheReadTokens) * input * 0.1 +
            static_cast<double>(usage.cacheWriteTokens) * input * 1.25 +
            static_cast<double>(usage.outputTokens) * output) /
           1000000.0;
}

}  // namespace kestrix
