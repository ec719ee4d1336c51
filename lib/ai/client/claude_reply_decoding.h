#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

namespace kestrix {

// Decodes one HTTP reply of the AI service: the object of a 2xx reply, else the
// ClaudeApiException that its status and body call for.
nlohmann::ordered_json decodeClaudeReply(int status, const QByteArray& body, const QByteArray& retryAfter);

}  // namespace kestrix
