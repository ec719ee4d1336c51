/*
 * Talks to the AI service over HTTP in coroutines and reads its base address from the preferences.
 * createMessage and getModel both build their request with request(), start it on the shared
 * network manager and await exchange(), which owns the reply and applies the time and size limits.
 * Status, body and retry-after then go to decodeClaudeReply, which returns the object or throws.
 * The data source has to outlive its running calls, since they use its manager and clock.
 */
#include "ai/client/claude_api_data_source.h"

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

#include <QtConcurrent/QtConcurrentRun>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include "ai/client/ai_assistant_failure.h"
#include "core/preferences.h"
#include "core/reply_size_limit.h"
#include "core/secret_transport.h"

namespace kestrix {

using nlohmann::ordered_json;

ClaudeApiDataSource::ClaudeApiDataSource(QUrl baseUri, Clock& clock, std::chrono::milliseconds messageTimeout,
                                         std::chrono::milliseconds verifyTimeout)
    : _baseUri(std::move(baseUri)),
      _clock(clock),
      _messageTimeout(messageTimeout),
      _verifyTimeout(verifyTimeout),
      _http(std::make_unique<QNetworkAccessManager>()) {}

// Defined here because the header only forward-declares QNetworkAccessManager, and unique_ptr
// needs the complete type to delete it.
ClaudeApiDataSource::~ClaudeApiDataSource() = default;

QNetworkRequest ClaudeApiDataSource::request(const QString& path, const QString& apiKey,
                                             const QStringList& betas) const {
    // The key never travels in the clear.
    if (!mayCarrySecret(_baseUri))
        throw ClaudeApiException(QStringLiteral("Refusing to send the API key over ") + _baseUri.scheme() +
                                     QStringLiteral(" to ") + _baseUri.host() + QStringLiteral(": https is required"),
                                 AiAssistantFailureKind::network);
    // An absolute path replaces any path of the base address.
    QNetworkRequest request(_baseUri.resolved(QUrl::fromEncoded(path.toUtf8())));
    request.setRawHeader("x-api-key", apiKey.toUtf8());
    request.setRawHeader("anthropic-version", kApiVersion);
    request.setRawHeader("content-type", "application/json");
    if (!betas.isEmpty()) request.setRawHeader("anthropic-beta", betas.join(QLatin1Char(',')).toUtf8());
    // Redirects are not followed, so the key header is not sent on to another address. A 302
    // reaches the decoder as it is and ends as badResponse.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

QCoro::Task<ClaudeApiDataSource::Reply> ClaudeApiDataSource::exchange(QNetworkReply* started,
                                                                      std::chrono::milliseconds timeout) {
    QPointer<QNetworkReply> reply = started;
    // The coroutine can resume from inside the reply's own finished signal, where deleting the
    // sender directly is not allowed; deleteLater waits for the event loop.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(started, [](QNetworkReply* r) {
        r->deleteLater();
    });
    const ReplySizeLimit limit(started, kMaxReplyBytes);
    bool timedOut = false;
    TimerHandle timer = _clock.singleShot(timeout, [reply, &timedOut] {
        if (reply && reply->isRunning()) {
            // Set before abort(), which emits finished and can resume the coroutine at once; the
            // check after the wait must already see the flag.
            timedOut = true;
            reply->abort();  // a later answer is dropped with the connection
        }
    });
    if (reply->isRunning()) co_await reply.data();
    // The callback holds a reference to timedOut in this coroutine's frame, so the timer must not
    // fire once the frame is gone.
    timer.cancel();
    // The timeout and the size limit are tested before the reply's own error, because a stopped
    // transfer also looks like a network error there.
    if (timedOut)
        throw ClaudeApiException(QStringLiteral("No reply in time"), AiAssistantFailureKind::network);
    if (limit.exceeded())
        throw ClaudeApiException(QStringLiteral("Reply is larger than %1 bytes").arg(kMaxReplyBytes),
                                 AiAssistantFailureKind::badResponse);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt reports an error for HTTP statuses such as 401 too, so the bare error is not enough to go
    // by. Replies that pass are classified by their status.
    if (!status.isValid() || isTransportFailure(reply->error()))
        throw ClaudeApiException(reply->errorString(), AiAssistantFailureKind::network);
    Reply result;
    result.status = status.toInt();
    result.body = reply->readAll();
    if (reply->hasRawHeader("retry-after")) {
        result.retryAfter = reply->rawHeader("retry-after");
        // Null stands for an absent header in decodeClaudeReply, so a header with an empty value
        // is kept as empty but not null.
        if (result.retryAfter.isNull()) result.retryAfter = QByteArray("");
    }
    co_return result;
}

// The arguments are taken by value: they live in the coroutine frame and stay valid after the
// caller's own objects are gone.
QCoro::Task<ordered_json> ClaudeApiDataSource::createMessage(QString apiKey, ordered_json body, QStringList betas) {
    const QNetworkRequest req = request(QStringLiteral("/v1/messages"), apiKey, betas);
    const QByteArray payload = QByteArray::fromStdString(body.dump());
    const Reply reply = co_await exchange(_http->post(req, payload), _messageTimeout);
    co_return decodeClaudeReply(reply.status, reply.body, reply.retryAfter);
}

QCoro::Task<void> ClaudeApiDataSource::getModel(QString apiKey, QString modelId) {
    // Encoding keeps the id within one path segment: "a/b" becomes "a%2Fb".
    const QString path = QStringLiteral("/v1/models/") + QString::fromLatin1(QUrl::toPercentEncoding(modelId));
    const Reply reply = co_await exchange(_http->get(request(path, apiKey, {})), _verifyTimeout);
    // The decoded object is dropped; the call matters for the exception it throws on a failed
    // status or a body that is no object.
    decodeClaudeReply(reply.status, reply.body, reply.retryAfter);
}

QUrl readAiApiBase(const QString& preferencesFile) {
    try {
        Preferences preferences(preferencesFile);
        if (const auto base = preferences.getString(QString::fromLatin1(kAiApiBaseKey))) {
            const QUrl url(base->trimmed());
            // Text without a scheme, such as "example.com", parses as a path with no host and so
            // falls through to the default.
            if (url.isValid() && !url.host().isEmpty()) return url;
        }
    } catch (const PreferencesError&) {
    }
    return QUrl(QString::fromLatin1(kDefaultAiApiBase));
}

QCoro::Task<QUrl> loadAiApiBase(QString preferencesFile) {
    // The blocking file read runs on the thread pool, with its own copy of the path, while the
    // caller's event loop goes on.
    QFuture<QUrl> reading = QtConcurrent::run(&readAiApiBase, preferencesFile);
    co_return co_await reading;
}

}  // namespace kestrix
