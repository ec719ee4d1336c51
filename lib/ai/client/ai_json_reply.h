#pragma once

#include <nlohmann/json.hpp>

namespace kestrix {

// The JSON object the model wrote as its answer, from a reply of createMessage: a refusal, an
// answer cut at the token limit and an answer that is not a JSON object throw
// ClaudeApiException.
nlohmann::ordered_json decodeAiJsonReply(const nlohmann::ordered_json& reply);

}  // namespace kestrix
