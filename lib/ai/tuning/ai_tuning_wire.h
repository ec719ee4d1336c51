#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include "ai/tuning/ai_tuning_question.h"

namespace kestrix {

// The fixed instructions sent as "system".
const QString& aiTuningSystemPrompt();
// The JSON schema the answer must follow.
nlohmann::ordered_json aiTuningAnswerSchema();

// The user turn of one question: the vehicle context (first question) or the parameter
// changes since then (later ones, when any), the pictures, the question.
nlohmann::ordered_json aiTuningUserTurn(const AiTuningQuestion& question);
// The whole request body: the earlier turns replayed, then userTurn.
nlohmann::ordered_json aiTuningRequestBody(const AiTuningQuestion& question, const nlohmann::ordered_json& userTurn);
// The assistant turn kept for replay: the reply's content as received.
nlohmann::ordered_json aiTuningAssistantTurn(const nlohmann::ordered_json& reply);

// The <vehicle_context> block of a first question.
QString aiTuningContextText(const AiTuningContext& context);
// The <parameter_changes> block; empty when nothing changed.
QString aiTuningChangesText(const AiTuningContext& context, const ParameterValues& current);

// The answer in a reply. Throws ClaudeApiException as decodeAiJsonReply does, and with kind
// badResponse "Answer does not match the schema: <keys>" for an answer that breaks the schema.
AiTuningAnswer parseAiTuningAnswer(const nlohmann::ordered_json& reply);

}  // namespace kestrix
