/*
 * Builds the schema fragments that describe a wanted answer and reads fields back out of JSON
 * replies. The readers are lenient: a missing key or a value of the wrong type gives an empty
 * result instead of an exception.
 */
#include "ai/client/ai_json_schema.h"

namespace kestrix {

using nlohmann::ordered_json;

ordered_json aiStringSchema() { return ordered_json{{"type", "string"}}; }

ordered_json aiObjectSchema(const std::vector<std::string>& required, ordered_json properties) {
    // ordered_json keeps insertion order, so the order of these assignments is the key order in
    // the request.
    ordered_json schema = ordered_json::object();
    schema["type"] = "object";
    schema["additionalProperties"] = false;
    schema["required"] = required;
    schema["properties"] = std::move(properties);
    return schema;
}

ordered_json aiArraySchema(ordered_json items) {
    ordered_json schema = ordered_json::object();
    schema["type"] = "array";
    schema["items"] = std::move(items);
    return schema;
}

QString aiTrimmedString(const ordered_json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>()).trimmed();
}

std::vector<QString> aiStringList(const ordered_json& object, const char* key) {
    std::vector<QString> list;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array()) return list;
    // Unusable items are skipped, so ["a ", 3, "  "] gives just "a", and positions in the list
    // need not match those in the array.
    for (const auto& item : *it) {
        if (!item.is_string()) continue;
        QString text = QString::fromStdString(item.get<std::string>()).trimmed();
        if (!text.isEmpty()) list.push_back(std::move(text));
    }
    return list;
}

// Unlike aiTrimmedString, this keeps surrounding whitespace.
QString aiReplyModel(const ordered_json& reply) {
    const auto model = reply.find("model");
    if (model == reply.end() || !model->is_string()) return {};
    return QString::fromStdString(model->get<std::string>());
}

}  // namespace kestrix
