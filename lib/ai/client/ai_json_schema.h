#pragma once

#include <QString>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kestrix {

// Pieces of the answer schemas the AI requests send, keys in the order the service documents.
nlohmann::ordered_json aiStringSchema();
// {"type": "object", "additionalProperties": false, "required": ..., "properties": ...}.
nlohmann::ordered_json aiObjectSchema(const std::vector<std::string>& required, nlohmann::ordered_json properties);
// {"type": "array", "items": ...}.
nlohmann::ordered_json aiArraySchema(nlohmann::ordered_json items);

// Reading answers: a string member trimmed (empty when absent or not a string), and the
// trimmed non-empty strings of an array member.
QString aiTrimmedString(const nlohmann::ordered_json& object, const char* key);
std::vector<QString> aiStringList(const nlohmann::ordered_json& object, const char* key);

// The reply's "model" when it is a string, else empty.
QString aiReplyModel(const nlohmann::ordered_json& reply);

}  // namespace kestrix
