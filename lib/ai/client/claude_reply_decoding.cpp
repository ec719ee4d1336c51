/*
 * Turns the status, body and retry-after header of an HTTP reply into the reply's JSON object or a
 * ClaudeApiException. The body is parsed before the status is judged, because error replies carry
 * their explanation in it. An unreadable body becomes null: on an error status this costs only the
 * detailed message, on a success status it is itself the failure.
 */
#include "ai/client/claude_reply_decoding.h"

#include <QString>
#include <chrono>
#include <optional>

#include "ai/client/ai_assistant_failure.h"
#include "core/json_limits.h"

namespace kestrix {

using nlohmann::ordered_json;

namespace {

std::optional<std::chrono::milliseconds> retryAfterOf(const QByteArray& header) {
    bool ok = false;
    // Only a whole number of seconds is understood: " 30 " gives 30 s, while a date or an empty
    // value gives no wait.
    const qlonglong seconds = QString::fromLatin1(header).trimmed().toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return std::chrono::seconds(seconds);
}

AiAssistantFailureKind kindOfStatus(int status) {
    switch (status) {
        case 400:
        case 413: return AiAssistantFailureKind::badRequest;
        case 401: return AiAssistantFailureKind::unauthorized;
        case 403: return AiAssistantFailureKind::forbidden;
        case 404: return AiAssistantFailureKind::modelNotFound;
        case 429: return AiAssistantFailureKind::rateLimited;
        // Codes from 500 up count as overloaded; the rest, such as 302 or 422, become badResponse.
        default: return status >= 500 ? AiAssistantFailureKind::overloaded : AiAssistantFailureKind::badResponse;
    }
}

}  // namespace

ordered_json decodeClaudeReply(int status, const QByteArray& body, const QByteArray& retryAfter) {
    // Malformed UTF-8 is replaced rather than refused.
    const std::string text = QString::fromUtf8(body).toStdString();
    // A document nested past the bound is not parsed at all: it reads as no JSON.
    ordered_json value =
        text.empty() || !jsonNestingWithin(text) ? ordered_json() : ordered_json::parse(text, nullptr, false);
    // With exceptions off, a parse error yields a discarded value; making it null lets the
    // is_object() tests below handle it like an empty body.
    if (value.is_discarded()) value = ordered_json();
    if (status < 200 || status > 299) {
        // Stays as the message when the body has no error.message string, as with an HTML page
        // from a proxy: "HTTP 502".
        QString message = QStringLiteral("HTTP %1").arg(status);
        if (value.is_object()) {
            const auto error = value.find("error");
            if (error != value.end() && error->is_object()) {
                const auto inner = error->find("message");
                if (inner != error->end() && inner->is_string())
                    message = QString::fromStdString(jsonExcerpt(inner->get<std::string>(), kErrorTextChars));
            }
        }
        throw ClaudeApiException(message, kindOfStatus(status), status,
                                 retryAfter.isNull() ? std::nullopt : retryAfterOf(retryAfter));
    }
    // An empty body with status 200 ends here too.
    if (!value.is_object())
        throw ClaudeApiException(QStringLiteral("Reply is not a JSON object"), AiAssistantFailureKind::badResponse,
                                 status);
    return value;
}


}  // namespace kestrix
