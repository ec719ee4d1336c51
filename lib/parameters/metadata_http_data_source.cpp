/*
 * Fetches one URL as a coroutine and turns failures into std::runtime_error messages that carry
 * the URI. The signal handlers and the timer never throw; they set flags in a shared record or
 * abort the reply, which wakes the waiting coroutine. Only then does the coroutine read the flags,
 * the status and the body, in that order.
 */
#include "parameters/metadata_http_data_source.h"

#include <qcoro/qcoronetworkreply.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <stdexcept>

namespace kestrix {

namespace {

struct Exchange {
    bool timedOut = false;
    bool tooLarge = false;
};

bool isHttp(const QUrl& url) {
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

}  // namespace

MetadataHttpClientDataSource::MetadataHttpClientDataSource(Clock& clock, qint64 maxBody)
    : _clock(clock), _maxBody(maxBody), _network(std::make_unique<QNetworkAccessManager>()) {}

MetadataHttpClientDataSource::~MetadataHttpClientDataSource() = default;

QCoro::Task<QByteArray> MetadataHttpClientDataSource::get(QString uri) {
    const QUrl url(uri, QUrl::StrictMode);
    if (!isHttp(url)) throw std::runtime_error("not an http(s) URL: " + uri.toStdString());
    QNetworkRequest request(url);
    // Under this policy Qt holds a redirect until redirectAllowed is emitted, which gives the
    // handler below its say over the target.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QPointer<QNetworkReply> reply = _network->get(request);
    auto exchange = std::make_shared<Exchange>();
    const qint64 maxBody = _maxBody;
    // A redirect may only lead to another http(s) location.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
        if (isHttp(target)) emit reply->redirectAllowed();
        else reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, exchange, maxBody](qint64 received, qint64 total) {
                         // total is -1 while the length is unknown, so received has to be checked
                         // too; a declared length over the limit stops the transfer early.
                         if (received > maxBody || total > maxBody) {
                             exchange->tooLarge = true;
                             reply->abort();
                         }
                     });
    TimerHandle timer = _clock.singleShot(kTimeout, [reply, exchange] {
        exchange->timedOut = true;
        if (reply) reply->abort();
    });
    co_await qCoro(reply.data()).waitForFinished();
    timer.cancel();
    // From here on the reply is released on each way out, including the throws below.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply.data(),
                                                                    [](QNetworkReply* r) { r->deleteLater(); });
    const std::string where = " (" + uri.toStdString() + ")";
    // The flags come first because abort() itself leaves an error on the reply, which would hide
    // the real reason.
    if (exchange->tooLarge) throw std::runtime_error("response larger than 16 MiB" + where);
    if (exchange->timedOut) throw std::runtime_error("no complete response within 20 s" + where);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A 404 also sets error(), but its status is not 0, so it is reported below as "HTTP 404".
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        throw std::runtime_error(reply->errorString().toStdString() + where);
    }
    if (status != 200) throw std::runtime_error("HTTP " + std::to_string(status) + where);
    QByteArray body = reply->readAll();
    if (body.size() > maxBody) throw std::runtime_error("response larger than 16 MiB" + where);
    co_return body;
}

}  // namespace kestrix
