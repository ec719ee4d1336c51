/*
 * Downloads one tile per fetch call and retries failures that may pass. The public fetch checks
 * the address, then loops over get, which makes a single request and reports its outcome as an
 * Attempt instead of throwing. Only fetch decides whether that outcome is returned, retried or
 * turned into a TileFetchError. Error texts go through scrubbed or withoutQuery on the way,
 * because the query may hold the access token.
 */
#include "maps/tile_remote_data_source.h"

#include <qcoro/qcoronetworkreply.h>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>

#include "core/reply_size_limit.h"
#include "core/secret_transport.h"
#include "maps/map_tile_source.h"

namespace kestrix {

namespace {

// One delay for each attempt but the last: kAttempts must stay one more than the number of
// entries, or fetch would index past the end.
constexpr std::chrono::milliseconds kRetryDelays[] = {std::chrono::seconds(1), std::chrono::seconds(2)};
constexpr int kAttempts = 3;

// The reply's own error text may quote the whole address; only the address without its query
// may appear, and nothing that looks like a token.
QString scrubbed(QString text, const QUrl& uri) {
    const QString bare = withoutQuery(uri);
    // The error text may quote the address in encoded or in readable form, so both are replaced
    // before the pattern below catches tokens in other addresses.
    text.replace(uri.toString(QUrl::FullyEncoded), bare);
    text.replace(uri.toString(), bare);
    static const QRegularExpression token(QStringLiteral("access_token=[^\\s&#]*"),
                                          QRegularExpression::CaseInsensitiveOption);
    // The value ends at a space, & or #: "access_token=abc&x=1" leaves "&x=1".
    text.remove(token);
    text.remove(QStringLiteral("access_token"), Qt::CaseInsensitive);
    return text;
}

// Throws on every call, so fetch needs no return after it.
[[noreturn]] void fail(const QString& text, const QUrl& uri) {
    throw TileFetchError((text + QStringLiteral(", uri = ") + withoutQuery(uri)).toStdString());
}

}  // namespace

// The outcome of one request: tooLarge, a networkError, or a status with its body. The fields of
// the other outcomes keep their defaults, and fetch tests them in that order.
struct TileRemoteDataSource::Attempt {
    // Set when an HTTP answer arrived.
    int status = 0;
    QByteArray body;
    // Set when none did: a time-out or a network error.
    QString networkError;
    // Set when the body passed the bound and the transfer was stopped.
    bool tooLarge = false;
};

TileRemoteDataSource::TileRemoteDataSource(Clock& clock, QString userAgent)
    : _clock(clock), _userAgent(std::move(userAgent)), _http(std::make_unique<QNetworkAccessManager>()) {}

TileRemoteDataSource::~TileRemoteDataSource() = default;

QString TileRemoteDataSource::defaultUserAgent() {
    const QString app = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("kestrix_app")
                                                                      : QCoreApplication::applicationName();
    return QStringLiteral("KestrixMapTiles/1.0 (%1)").arg(app);
}

QCoro::Task<TileRemoteDataSource::Attempt> TileRemoteDataSource::get(QUrl uri) {
    QNetworkRequest request(uri);
    request.setHeader(QNetworkRequest::UserAgentHeader, _userAgent);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QPointer<QNetworkReply> reply = _http->get(request);
    const ReplySizeLimit limit(reply.data(), kMaxTileBytes);
    bool timedOut = false;
    // The callback writes to a local of this coroutine, so the timer is cancelled as soon as the
    // wait ends. The QPointer turns null if the reply is destroyed first.
    TimerHandle timeout = _clock.singleShot(kRequestTimeout, [reply, &timedOut] {
        if (reply && reply->isRunning()) {
            timedOut = true;
            reply->abort();
        }
    });
    co_await reply.data();
    timeout.cancel();
    Attempt attempt;
    // Frees the reply on each way out below, through the event loop as Qt advises for network
    // replies.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(
        reply.data(), [](QNetworkReply* r) { r->deleteLater(); });
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The two stops are tested before the status: a transfer cut short may already have its 200
    // header, and its partial body would otherwise pass for a whole tile.
    if (limit.exceeded()) {
        attempt.tooLarge = true;
    } else if (timedOut) {
        attempt.networkError =
            QStringLiteral("Tile request timed out after %1 s").arg(kRequestTimeout.count());
    } else if (status.isValid()) {
        attempt.status = status.toInt();
        attempt.body = reply->readAll();
    } else {
        attempt.networkError = QStringLiteral("Tile request failed: ") + scrubbed(reply->errorString(), uri);
    }
    co_return attempt;
}

QCoro::Task<QByteArray> TileRemoteDataSource::fetch(QUrl uri) {
    if (!uri.isValid() || uri.isEmpty() || uri.host().isEmpty()) {
        // No service configured: nothing to ask, and nothing worth retrying.
        throw TileFetchError("Tile service is not configured");
    }
    // The access token never travels in the clear.
    if (uri.hasQuery() && !mayCarrySecret(uri))
        fail(QStringLiteral("Refusing to send the access token over ") + uri.scheme() + QStringLiteral(": https is required"),
             uri);
    // Attempts run 0, 1, 2 with waits of 1 s and 2 s between them, so a service that never answers
    // takes about 3 × 15 + 3 = 48 s to fail.
    for (int attempt = 0;; ++attempt) {
        const bool last = attempt == kAttempts - 1;
        const Attempt answer = co_await get(uri);
        // Another attempt would get the same oversized body.
        if (answer.tooLarge) fail(QStringLiteral("Tile response is larger than %1 bytes").arg(kMaxTileBytes), uri);
        if (!answer.networkError.isEmpty()) {
            if (last) fail(answer.networkError, uri);
            co_await _clock.sleep(kRetryDelays[attempt]);
            continue;
        }
        // On the last attempt a 429 or 5xx falls through to the status check below, which reports
        // its number.
        if ((answer.status == 429 || answer.status >= 500) && !last) {
            co_await _clock.sleep(kRetryDelays[attempt]);
            continue;
        }
        if (answer.status != 200) fail(QStringLiteral("Tile request returned %1").arg(answer.status), uri);
        if (answer.body.isEmpty()) fail(QStringLiteral("Tile response was empty"), uri);
        co_return answer.body;
    }
}

}  // namespace kestrix
