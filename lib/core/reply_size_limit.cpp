/*
 * Watches a reply through three signals that share one stop routine and one flag, so the first
 * check to trip aborts the transfer and later ones do nothing.
 */
#include "core/reply_size_limit.h"

#include <QNetworkReply>
#include <QPointer>

namespace kestrix {

ReplySizeLimit::ReplySizeLimit(QNetworkReply* reply, qint64 maxBytes) : _maxBytes(maxBytes) {
    QPointer<QNetworkReply> guarded = reply;
    // The handlers share the flag instead of pointing to this object, which may therefore be
    // destroyed before the reply.
    auto exceeded = _exceeded;
    auto stop = [guarded, exceeded] {
        if (*exceeded || !guarded) return;
        *exceeded = true;
        guarded->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [guarded, maxBytes, stop] {
        if (!guarded) return;
        bool ok = false;
        const qint64 announced = guarded->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && announced > maxBytes) stop();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [maxBytes, stop](qint64 received, qint64) {
        if (received > maxBytes) stop();
    });
    // Bytes may already wait when the limit is attached late; they are counted too.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [guarded, maxBytes, stop] {
        if (guarded && guarded->bytesAvailable() > maxBytes) stop();
    });
}

}  // namespace kestrix
