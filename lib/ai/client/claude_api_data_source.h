#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <memory>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "ai/client/claude_reply_decoding.h"
#include "core/clock.h"

class QNetworkAccessManager;
class QNetworkRequest;
class QNetworkReply;

namespace kestrix {

// The AI vendor's Messages service. Every method throws ClaudeApiException and nothing else of
// its own. The API key goes into its request header only: it is never logged or kept.
class ClaudeApiDataSource {
  public:
    static constexpr std::chrono::milliseconds kMessageTimeout = std::chrono::seconds(180);
    static constexpr std::chrono::milliseconds kVerifyTimeout = std::chrono::seconds(20);
    static constexpr const char* kApiVersion = "2026-10-21";
    // The largest reply body read; a larger one is stopped while it arrives.
    static constexpr qint64 kMaxReplyBytes = 8 * 1024 * 1024;

    // baseUri: scheme, host and port of the service; a path in it is ignored.
    explicit ClaudeApiDataSource(QUrl baseUri, Clock& clock = systemClock(),
                                 std::chrono::milliseconds messageTimeout = kMessageTimeout,
                                 std::chrono::milliseconds verifyTimeout = kVerifyTimeout);
    ~ClaudeApiDataSource();
    ClaudeApiDataSource(const ClaudeApiDataSource&) = delete;
    ClaudeApiDataSource& operator=(const ClaudeApiDataSource&) = delete;

    const QUrl& baseUri() const { return _baseUri; }

    // POST /v1/messages; the reply object.
    QCoro::Task<nlohmann::ordered_json> createMessage(QString apiKey, nlohmann::ordered_json body,
                                                      QStringList betas = {});
    // GET /v1/models/<id>: succeeds when the key may use the model.
    QCoro::Task<void> getModel(QString apiKey, QString modelId);

  private:
    struct Reply {
        int status = 0;
        QByteArray body;
        QByteArray retryAfter;
    };
    QNetworkRequest request(const QString& path, const QString& apiKey, const QStringList& betas) const;
    QCoro::Task<Reply> exchange(QNetworkReply* reply, std::chrono::milliseconds timeout);

    QUrl _baseUri;
    Clock& _clock;
    std::chrono::milliseconds _messageTimeout;
    std::chrono::milliseconds _verifyTimeout;
    std::unique_ptr<QNetworkAccessManager> _http;
};

// The service's base address: the preference services/ai_api_base, else the vendor's public one.
inline constexpr const char* kAiApiBaseKey = "services/ai_api_base";
inline constexpr const char* kDefaultAiApiBase = "https://api.anthropic.com";
// Blocking; a file that cannot be read gives the default.
QUrl readAiApiBase(const QString& preferencesFile);
// The same, read on a worker.
QCoro::Task<QUrl> loadAiApiBase(QString preferencesFile);

}  // namespace kestrix
