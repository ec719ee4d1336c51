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

namespace kestrix {

using nlohmann::ordered_json;

namespace {

std::optional<std::chrono::milliseconds> retryAfterOf(const QByteArray& header) {
    bool ok = false;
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
        default: return status >= 500 ? AiAssistantFailureKind::overloaded : AiAssistantFailureKind::badResponse;
    }
}

}  // namespace

ordered_json decodeClaudeReply(int status, const QByteArray& body, const QByteArray& retryAfter) {
    // Malformed UTF-8 is replaced rather than refused.
    const std::string text = QString::fromUtf8(body).toStdString();
    ordered_json value = text.empty() ? ordered_json() : ordered_json::parse(text, nullptr, false);
    if (value.is_discarded()) value = ordered_json();
    if (status < 200 || status > 299) {
        QString message = QStringLiteral("HTTP %1").arg(status);
        if (value.is_object()) {
            const auto error = value.find("error");
            if (error != value.end() && error->is_object()) {
                const auto inner = error->find("message");
                if (inner != error->end() && inner->is_string())
                    message = QString::fromStdString(inner->get<std::string>());
            }
        }
        throw ClaudeApiException(message, kindOfStatus(status), status,
                                 retryAfter.isNull() ? std::nullopt : retryAfterOf(retryAfter));
    }
    if (!value.is_object())
        throw ClaudeApiException(QStringLiteral("Reply is not a JSON object"), AiAssistantFailureKind::badResponse,
                                 status);
    return value;
}

ClaudeApiDataSource::ClaudeApiDataSource(QUrl baseUri, Clock& clock, std::chrono::milliseconds messageTimeout,
                                         std::chrono::milliseconds verifyTimeout)
    : _baseUri(std::move(baseUri)),
      _clock(clock),
      _messageTimeout(messageTimeout),
      _verifyTimeout(verifyTimeout),
      _http(std::make_unique<QNetworkAccessManager>()) {}

ClaudeApiDataSource::~ClaudeApiDataSource() = default;

QNetworkRequest ClaudeApiDataSource::request(const QString& path, const QString& apiKey,
                                             const QStringList& betas) const {
    // An absolute path replaces any path of the base address.
    QNetworkRequest request(_baseUri.resolved(QUrl::fromEncoded(path.toUtf8())));
    request.setRawHeader("x-api-key", apiKey.toUtf8());
    request.setRawHeader("anthropic-version", kApiVersion);
    request.setRawHeader("content-type", "application/json");
    if (!betas.isEmpty()) request.setRawHeader("anthropic-beta", betas.join(QLatin1Char(',')).toUtf8());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

QCoro::Task<ClaudeApiDataSource::Reply> ClaudeApiDataSource::exchange(QNetworkReply* started,
                                                                      std::chrono::milliseconds timeout) {
    QPointer<QNetworkReply> reply = started;
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(started, [](QNetworkReply* r) {
        r->deleteLater();
    });
    bool timedOut = false;
    TimerHandle timer = _clock.singleShot(timeout, [reply, &timedOut] {
        if (reply && reply->isRunning()) {
            timedOut = true;
            reply->abort();  // a later answer is dropped with the connection
        }
    });
    if (reply->isRunning()) co_await reply.data();
    timer.cancel();
    if (timedOut)
        throw ClaudeApiException(QStringLiteral("No reply in time"), AiAssistantFailureKind::network);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw ClaudeApiException(reply->errorString(), AiAssistantFailureKind::network);
    Reply result;
    result.status = status.toInt();
    result.body = reply->readAll();
    if (reply->hasRawHeader("retry-after")) {
        result.retryAfter = reply->rawHeader("retry-after");
        if (result.retryAfter.isNull()) result.retryAfter = QByteArray("");
    }
    co_return result;
}

QCoro::Task<ordered_json> ClaudeApiDataSource::createMessage(QString apiKey, ordered_json body, QStringList betas) {
    const QNetworkRequest req = request(QStringLiteral("/v1/messages"), apiKey, betas);
    const QByteArray payload = QByteArray::fromStdString(body.dump());
    const Reply reply = co_await exchange(_http->post(req, payload), _messageTimeout);
    co_return decodeClaudeReply(reply.status, reply.body, reply.retryAfter);
}

QCoro::Task<void> ClaudeApiDataSource::getModel(QString apiKey, QString modelId) {
    const QString path = QStringLiteral("/v1/models/") + QString::fromLatin1(QUrl::toPercentEncoding(modelId));
    const Reply reply = co_await exchange(_http->get(request(path, apiKey, {})), _verifyTimeout);
    decodeClaudeReply(reply.status, reply.body, reply.retryAfter);
}

QUrl readAiApiBase(const QString& preferencesFile) {
    try {
        Preferences preferences(preferencesFile);
        if (const auto base = preferences.getString(QString::fromLatin1(kAiApiBaseKey))) {
            const QUrl url(base->trimmed());
            if (url.isValid() && !url.host().isEmpty()) return url;
        }
    } catch (const PreferencesError&) {
    }
    return QUrl(QString::fromLatin1(kDefaultAiApiBase));
}

QCoro::Task<QUrl> loadAiApiBase(QString preferencesFile) {
    QFuture<QUrl> reading = QtConcurrent::run(&readAiApiBase, preferencesFile);
    co_return co_await reading;
}

}  // namespace kestrix
