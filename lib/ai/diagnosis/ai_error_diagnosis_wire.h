#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include "ai/diagnosis/ai_error_diagnosis.h"

namespace kestrix {

// The fixed instructions sent as "system".
const QString& aiErrorSystemPrompt();
// The JSON schema the answer must follow.
nlohmann::ordered_json aiErrorAnswerSchema();

// The whole request body, members in the service's order.
nlohmann::ordered_json aiErrorRequestBody(const AiErrorQuestion& question);
// The <error>, <recent_messages> and <vehicle_state> blocks.
QString aiErrorUserText(const AiErrorQuestion& question);
// "[2026-03-03T14:05:09] (WARNING) text".
QString aiErrorMessageLine(const VehicleMessage& message);

// The diagnosis in a reply; throws ClaudeApiException as decodeAiJsonReply does. Wrong types
// inside the answer are skipped or read as empty.
AiErrorDiagnosis parseAiErrorDiagnosis(const nlohmann::ordered_json& reply);

}  // namespace kestrix
