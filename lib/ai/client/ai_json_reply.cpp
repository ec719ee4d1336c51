/*
 * Takes a decoded service reply and extracts the JSON object the model wrote as text inside it.
 * The stop reason is judged first, then the text blocks are joined, parsed and required to be an
 * object. Each way this can fail has its own kind or message in the exception thrown.
 */
#include "ai/client/ai_json_reply.h"

#include "ai/client/ai_assistant_failure.h"
#include "core/json_limits.h"

namespace kestrix {

using nlohmann::ordered_json;

ordered_json decodeAiJsonReply(const ordered_json& reply) {
    const auto stop = reply.find("stop_reason");
    // Checked before the text is read: a refused or cut answer would otherwise fail to parse and
    // be reported as badResponse, hiding the real reason.
    if (stop != reply.end() && stop->is_string()) {
        if (*stop == "refusal") {
            std::optional<QString> category;
            const auto details = reply.find("stop_details");
            if (details != reply.end() && details->is_object()) {
                const auto it = details->find("category");
                if (it != details->end() && it->is_string()) category = QString::fromStdString(it->get<std::string>());
            }
            throw ClaudeApiException(QStringLiteral("Request declined"), AiAssistantFailureKind::refused, std::nullopt,
                                     std::nullopt, category);
        }
        if (*stop == "max_tokens")
            throw ClaudeApiException(QStringLiteral("Answer hit max_tokens"), AiAssistantFailureKind::truncated);
    }
    std::string text;
    const auto content = reply.find("content");
    if (content != reply.end() && content->is_array()) {
        for (const auto& block : *content) {
            if (!block.is_object()) continue;
            const auto type = block.find("type");
            const auto part = block.find("text");
            if (type == block.end() || *type != "text" || part == block.end() || !part->is_string()) continue;
            // Blocks are joined with no separator, so an answer split into {"a": and 1} still
            // parses as one object. With no text blocks the string stays empty and fails in the
            // parser below.
            text += part->get<std::string>();
        }
    }
    ordered_json answer;
    try {
        // The nesting bound comes before the parser sees the text. It sits inside the try so that
        // its exception also becomes badResponse.
        requireJsonNestingWithin(text);
        answer = ordered_json::parse(text);
    } catch (const std::exception& error) {
        throw ClaudeApiException(
            QStringLiteral("Answer is not JSON: ") + QString::fromUtf8(jsonExcerpt(error.what(), kErrorTextChars)),
            AiAssistantFailureKind::badResponse);
    }
    if (!answer.is_object())
        throw ClaudeApiException(QStringLiteral("Answer is not a JSON object"), AiAssistantFailureKind::badResponse);
    return answer;
}

}  // namespace kestrix
