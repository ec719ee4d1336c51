#pragma once

#include <QString>
#include <chrono>
#include <exception>
#include <optional>
#include <string>

#include "core/failure.h"

namespace kestrix {

// Why an AI request failed; carried as the detail of a Failure of kind AiAssistant.
enum class AiAssistantFailureKind {
    missingKey,
    unauthorized,
    forbidden,
    modelNotFound,
    badRequest,
    rateLimited,
    overloaded,
    refused,
    truncated,
    network,
    badResponse,
    storage,
    unsupportedImage,
    imageTooLarge,
    tooManyImages,
};

// "missingKey" and so on.
QString aiAssistantFailureKindName(AiAssistantFailureKind kind);

// What the AI service client throws; repositories turn it into a Failure. The message is an
// English technical text.
class ClaudeApiException : public std::exception {
  public:
    ClaudeApiException(QString message, AiAssistantFailureKind kind, std::optional<int> statusCode = {},
                       std::optional<std::chrono::milliseconds> retryAfter = {},
                       std::optional<QString> category = {});

    const QString& message() const { return _message; }
    AiAssistantFailureKind kind() const { return _kind; }
    std::optional<int> statusCode() const { return _statusCode; }
    std::optional<std::chrono::milliseconds> retryAfter() const { return _retryAfter; }
    const std::optional<QString>& category() const { return _category; }

    // "ClaudeApiException(AiAssistantFailureKind.network, null): No reply in time".
    QString toString() const;
    const char* what() const noexcept override { return _what.c_str(); }

    // The failure with the same message, kind, retry-after and category (no status).
    Failure toFailure() const;

  private:
    QString _message;
    AiAssistantFailureKind _kind;
    std::optional<int> _statusCode;
    std::optional<std::chrono::milliseconds> _retryAfter;
    std::optional<QString> _category;
    std::string _what;
};

Failure aiAssistantFailure(QString message, AiAssistantFailureKind kind);

// The kind of an AI failure; none for any other failure.
std::optional<AiAssistantFailureKind> aiFailureKindOf(const Failure& failure);

// The operator text of any failure: AI failures by kind, others by their own message.
QString aiFailureText(const Failure& failure);

// The refusal of a picture whose header claims more pixels than are ever decoded.
inline constexpr const char* kAiPictureTooManyPixels = "Picture has too many pixels";

// "約 US$0.012", or "不到 US$0.001" below a tenth of a cent.
QString aiCostText(double costUsd);

}  // namespace kestrix
