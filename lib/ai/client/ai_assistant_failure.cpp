/*
 * Turns the reasons an AI request can fail into an exception for the client code, a Failure for
 * its callers, and a Chinese sentence for the operator. ClaudeApiException carries the kind with
 * its details, toFailure moves them into a Failure, aiFailureKindOf reads the kind back, and
 * aiFailureText picks the sentence. The kind is the key throughout, so a new enumerator needs a
 * case in both switches here. The cost text at the end stands apart from this path.
 */
#include "ai/client/ai_assistant_failure.h"

namespace kestrix {

QString aiAssistantFailureKindName(AiAssistantFailureKind kind) {
    switch (kind) {
        case AiAssistantFailureKind::missingKey: return QStringLiteral("missingKey");
        case AiAssistantFailureKind::unauthorized: return QStringLiteral("unauthorized");
        case AiAssistantFailureKind::forbidden: return QStringLiteral("forbidden");
        case AiAssistantFailureKind::modelNotFound: return QStringLiteral("modelNotFound");
        case AiAssistantFailureKind::badRequest: return QStringLiteral("badRequest");
        case AiAssistantFailureKind::rateLimited: return QStringLiteral("rateLimited");
        case AiAssistantFailureKind::overloaded: return QStringLiteral("overloaded");
        case AiAssistantFailureKind::refused: return QStringLiteral("refused");
        case AiAssistantFailureKind::truncated: return QStringLiteral("truncated");
        case AiAssistantFailureKind::network: return QStringLiteral("network");
        case AiAssistantFailureKind::badResponse: return QStringLiteral("badResponse");
        case AiAssistantFailureKind::storage: return QStringLiteral("storage");
        case AiAssistantFailureKind::unsupportedImage: return QStringLiteral("unsupportedImage");
        case AiAssistantFailureKind::imageTooLarge: return QStringLiteral("imageTooLarge");
        case AiAssistantFailureKind::tooManyImages: return QStringLiteral("tooManyImages");
    }
    // Serves values outside the enumerators. With no default label in the switch, a compiler that
    // warns about unhandled enumerators can report a new kind that has no name yet.
    return QStringLiteral("unknown");
}

// _what is built by toString(), which reads _message, _kind and _statusCode. Members are
// initialised in the order the class declares them, so _what has to stay declared after those
// three. Storing the text also keeps the pointer from what() valid while the exception lives.
ClaudeApiException::ClaudeApiException(QString message, AiAssistantFailureKind kind, std::optional<int> statusCode,
                                       std::optional<std::chrono::milliseconds> retryAfter,
                                       std::optional<QString> category)
    : _message(std::move(message)),
      _kind(kind),
      _statusCode(statusCode),
      _retryAfter(retryAfter),
      _category(std::move(category)),
      _what(toString().toStdString()) {}

// The three values go into one arg() call, which replaces the markers in a single pass: a "%1"
// inside the message stays as it is. Separate chained calls would substitute into it.
QString ClaudeApiException::toString() const {
    return QStringLiteral("ClaudeApiException(AiAssistantFailureKind.%1, %2): %3")
        .arg(aiAssistantFailureKindName(_kind),
             _statusCode ? QString::number(*_statusCode) : QStringLiteral("null"), _message);
}

// The wait and the category go along because aiFailureText puts them into the rateLimited and
// refused sentences.
Failure ClaudeApiException::toFailure() const { return Failure::aiAssistant(_message, _kind, _retryAfter, _category); }

Failure aiAssistantFailure(QString message, AiAssistantFailureKind kind) {
    return Failure::aiAssistant(std::move(message), kind);
}

std::optional<AiAssistantFailureKind> aiFailureKindOf(const Failure& failure) {
    // The failure kind is tested first, so the detail is read as an AiAssistantFailureKind only on
    // AI failures.
    if (failure.kind != FailureKind::AiAssistant) return std::nullopt;
    return failure.detailAs<AiAssistantFailureKind>();
}

QString aiFailureText(const Failure& failure) {
    const auto kind = aiFailureKindOf(failure);
    if (!kind) return failure.message;
    switch (*kind) {
        case AiAssistantFailureKind::missingKey: return QStringLiteral("尚未設定 Claude API Key，請到「設定」頁輸入");
        case AiAssistantFailureKind::unauthorized: return QStringLiteral("API Key 無效或已被撤銷（401）");
        case AiAssistantFailureKind::forbidden: return QStringLiteral("這把 API Key 沒有使用此模型的權限（403）");
        case AiAssistantFailureKind::modelNotFound:
            return QStringLiteral("找不到所選模型，請確認帳號可使用此模型（404）");
        case AiAssistantFailureKind::badRequest: return QStringLiteral("Claude API 拒絕了這次請求：") + failure.message;
        case AiAssistantFailureKind::rateLimited:
            if (failure.retryAfter) {
                // The wait is cut to whole seconds: 30000 ms prints as 30, and 1500 ms would print
                // as 1.
                const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(*failure.retryAfter).count();
                return QStringLiteral("請求太頻繁，請 %1 秒後再試（429）").arg(seconds);
            }
            return QStringLiteral("請求太頻繁，請稍候再試（429）");
        case AiAssistantFailureKind::overloaded: return QStringLiteral("Claude 服務暫時忙碌，請稍後再試");
        case AiAssistantFailureKind::refused: {
            QString text = QStringLiteral("Claude 的安全機制拒絕回答這個問題");
            if (failure.category) text += QStringLiteral("（") + *failure.category + QStringLiteral("）");
            return text + QStringLiteral("，請換個方式描述");
        }
        case AiAssistantFailureKind::truncated: return QStringLiteral("回答過長被截斷，請把問題拆小一點再問");
        case AiAssistantFailureKind::network: return QStringLiteral("無法連線到 Claude API，請檢查網路連線");
        case AiAssistantFailureKind::badResponse: return QStringLiteral("無法解讀 Claude 的回覆，請再試一次");
        // Shown unchanged, so the code that raises a storage failure chooses the words the
        // operator reads.
        case AiAssistantFailureKind::storage: return failure.message;
        case AiAssistantFailureKind::unsupportedImage:
            return QStringLiteral("無法讀取這張圖片，請改用 JPEG、PNG、GIF 或 WebP");
        // Two refusals share this kind and are told apart by the exact message text. A failure
        // raised with any wording other than kAiPictureTooManyPixels gets the size sentence.
        case AiAssistantFailureKind::imageTooLarge:
            // Refused before any scaling: the size text would be wrong.
            if (failure.message == QLatin1String(kAiPictureTooManyPixels))
                return QStringLiteral("圖片像素太多（超過 5000 萬像素），請縮小後再附上");
            return QStringLiteral("圖片太大，縮小後仍超過 5 MB");
        // The limits are plain text in this sentence, so a change to them has to be repeated here.
        case AiAssistantFailureKind::tooManyImages: return QStringLiteral("每次最多附 6 張圖片，整段對話最多 20 張");
    }
    return failure.message;
}

QString aiCostText(double costUsd) {
    // Three decimals would show 0.0004 as 0.000, so amounts under 0.001, zero included, take the
    // other text; 0.0124 gives 0.012.
    if (costUsd >= 0.001) return QStringLiteral("約 US$") + QString::number(costUsd, 'f', 3);
    return QStringLiteral("不到 US$0.001");
}

}  // namespace kestrix
