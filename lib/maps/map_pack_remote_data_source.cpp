/*
 * Fetches the manifest in one bounded request and streams the pack into a partial file that a
 * later call can continue. download() only wires a TransferJob to a stream; listening starts the
 * request, the reply's signals drive headers, data and end through the job, and progress goes out
 * through its controller. One timer at a time guards the job, first for the answer and then for
 * each pause between chunks. A job ends through release(), which sets _done, and the handlers test
 * that flag because a listener may cancel from within a progress event.
 */
#include "maps/map_pack_remote_data_source.h"

#include <qcoro/qcoronetworkreply.h>

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include "core/reply_size_limit.h"

namespace kestrix {

namespace {

QNetworkRequest requestFor(const QUrl& uri) {
    QNetworkRequest request(uri);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

// Query and user info are cut from the address, so credentials carried there do not reach the
// operator-facing text.
std::string withUri(const QString& text, const QUrl& uri) {
    return (text + QStringLiteral(", uri = ") + uri.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)).toStdString();
}

// One running transfer. Lives as long as its stream's hooks hold it; finish() lets go.
class TransferJob : public std::enable_shared_from_this<TransferJob> {
  public:
    TransferJob(QNetworkAccessManager& http, Clock& clock, QUrl uri, QString partialFile, qint64 expectedSize)
        : _http(http), _clock(clock), _uri(std::move(uri)), _file(partialFile), _expectedSize(expectedSize) {}

    StreamController<MapPackTransfer> controller;

    void start() {
        // The partial file's size is the resume point: with 1000 bytes on disk the header asks for
        // bytes=1000-, and with none the whole pack is requested.
        const qint64 have = _file.exists() ? _file.size() : 0;
        _received = have;
        QNetworkRequest request = requestFor(_uri);
        if (have > 0) request.setRawHeader("range", "bytes=" + QByteArray::number(have) + "-");
        _reply = _http.get(request);
        // The timer and the connections hold the job weakly, so a late event finds it gone instead
        // of keeping it alive.
        auto weak = weak_from_this();
        _timer = _clock.singleShot(MapPackRemoteDataSource::kRequestTimeout, [weak] {
            if (auto self = weak.lock()) self->fail(QStringLiteral("Map pack download timed out"));
        });
        QObject::connect(_reply, &QNetworkReply::metaDataChanged, _reply, [weak, have] {
            if (auto self = weak.lock()) self->onHeaders(have);
        });
        QObject::connect(_reply, &QNetworkReply::readyRead, _reply, [weak] {
            if (auto self = weak.lock()) self->onData();
        });
        QObject::connect(_reply, &QNetworkReply::finished, _reply, [weak] {
            if (auto self = weak.lock()) self->onFinished();
        });
    }

    // The listener went away: stop at once and close the file.
    void stop() { release(); }

  private:
    void onHeaders(qint64 have) {
        // Reached from metaDataChanged, from early data and from the end of the reply, so it must
        // act only once.
        if (_opened || _done) return;
        const QVariant statusValue = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!statusValue.isValid()) return;
        const int status = statusValue.toInt();
        if (status >= 300 && status < 400) return;  // redirect being followed
        _timer.cancel();
        QIODevice::OpenMode mode = QIODevice::WriteOnly;
        // 206 means the server sends just the missing tail, which is appended. A plain 200 carries
        // the pack from its first byte, so the old bytes are dropped and counting restarts at 0.
        if (have > 0 && status == 206) {
            mode |= QIODevice::Append;
        } else if (status == 200) {
            _received = 0;
            mode |= QIODevice::Truncate;
        } else if (have > 0 && status == 416) {
            // The range starts at the end: the file is whole and left to the check.
            controller.add({have, _expectedSize});
            finish();
            return;
        } else {
            fail(QStringLiteral("Map pack download returned %1").arg(status));
            return;
        }
        const QVariant length = _reply->header(QNetworkRequest::ContentLengthHeader);
        // Content-Length covers only this answer's body: 1000 bytes kept plus 4000 to come make a
        // total of 5000.
        _total = length.isValid() ? length.toLongLong() + _received : _expectedSize;
        if (!_file.open(mode)) {
            fail(QStringLiteral("Cannot write %1: %2").arg(_file.fileName(), _file.errorString()));
            return;
        }
        _opened = true;
        controller.add({_received, _total});
        armIdle();
        onData();
    }

    void onData() {
        if (!_opened) {
            onHeaders(_received);
            return;
        }
        // The listener may have cancelled during the add() in onHeaders(), which leaves _reply
        // null.
        if (_done) return;
        const QByteArray chunk = _reply->readAll();
        if (chunk.isEmpty()) return;
        if (_file.write(chunk) != chunk.size()) {
            fail(QStringLiteral("Cannot write %1: %2").arg(_file.fileName(), _file.errorString()));
            return;
        }
        _received += chunk.size();
        // Re-armed before add(), so that a listener cancelling in there finds the new timer to
        // cancel.
        armIdle();
        controller.add({_received, _total});
    }

    void onFinished() {
        if (_done) return;
        // An HTTP error status is reported here by its number, before the reply's general error
        // text gets a turn.
        if (!_opened) onHeaders(_received);
        if (_done) return;
        // Bytes received before a broken connection are still written, so the next attempt can
        // resume after them.
        onData();
        if (_done) return;
        if (_reply->error() != QNetworkReply::NoError) {
            fail(QStringLiteral("Map pack download failed: ") + _reply->errorString());
            return;
        }
        // QFile buffers its writes, so a full disk may show only now.
        if (!_file.flush()) {
            fail(QStringLiteral("Cannot write %1: %2").arg(_file.fileName(), _file.errorString()));
            return;
        }
        finish();
    }

    void armIdle() {
        auto weak = weak_from_this();
        _timer = _clock.singleShot(MapPackRemoteDataSource::kIdleTimeout, [weak] {
            if (auto self = weak.lock()) self->fail(QStringLiteral("Map pack download stalled for 30 s"));
        });
    }

    void fail(const QString& text) {
        if (_done) return;
        auto keep = shared_from_this();
        // The file is closed before the error goes out, so a listener may open or delete it at
        // once.
        release();
        controller.addError(MapPackError(withUri(text, _uri)));
        controller.close();
    }

    void finish() {
        auto keep = shared_from_this();
        release();
        controller.close();
    }

    void release() {
        if (_done) return;
        // Set first so that nothing re-enters. abort() emits finished at once, which is why the
        // connections are cut before it, and deleteLater() is needed because this may run inside
        // one of the reply's own signals.
        _done = true;
        _timer.cancel();
        if (_reply) {
            QNetworkReply* reply = _reply;
            _reply = nullptr;
            QObject::disconnect(reply, nullptr, nullptr, nullptr);
            reply->abort();
            reply->deleteLater();
        }
        _file.close();
        // Let go of the hooks that keep this job alive, once the hook that may be running now
        // has returned.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self = shared_from_this()] {
                self->controller.setOnListen({});
                self->controller.setOnCancel({});
            },
            Qt::QueuedConnection);
    }

    QNetworkAccessManager& _http;
    Clock& _clock;
    QUrl _uri;
    QFile _file;
    qint64 _expectedSize;
    qint64 _received = 0;
    qint64 _total = 0;
    bool _opened = false;
    bool _done = false;
    QPointer<QNetworkReply> _reply;
    TimerHandle _timer;
};

}  // namespace

MapPackRemoteDataSource::MapPackRemoteDataSource(QUrl manifestUri, Clock& clock)
    : _manifestUri(std::move(manifestUri)), _clock(clock), _http(std::make_unique<QNetworkAccessManager>()) {}

MapPackRemoteDataSource::~MapPackRemoteDataSource() = default;

// Trailing slashes are cut because kManifestPath starts with one; hosts given as box and box/
// yield the same address.
QUrl MapPackRemoteDataSource::manifestUriFor(const QString& host) {
    QString base = host.trimmed();
    if (base.isEmpty()) return {};
    if (!base.contains(QStringLiteral("://"))) base = QStringLiteral("http://") + base;
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return QUrl(base + QString::fromLatin1(kManifestPath));
}

QCoro::Task<MapPackManifest> MapPackRemoteDataSource::fetchManifest() {
    const QUrl uri = _manifestUri;
    const QString scheme = uri.scheme().toLower();
    if (uri.isEmpty() || uri.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw MapPackError("Map pack server is not configured");
    QNetworkRequest request = requestFor(uri);
    request.setRawHeader("Cache-Control", "no-cache");
    QPointer<QNetworkReply> reply = _http->get(request);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply.data(),
                                                                   [](QNetworkReply* r) { r->deleteLater(); });
    const ReplySizeLimit limit(reply.data(), kMaxManifestBytes);
    bool timedOut = false;
    // timedOut lives in this coroutine's frame, hence the cancel right after the wait. abort()
    // finishes the reply and so resumes the co_await.
    TimerHandle timeout = _clock.singleShot(kRequestTimeout, [reply, &timedOut] {
        if (reply && reply->isRunning()) {
            timedOut = true;
            reply->abort();
        }
    });
    co_await reply.data();
    timeout.cancel();
    // Tested before the status, since a reply aborted by the timer would otherwise be reported as
    // a plain network failure.
    if (timedOut) throw MapPackError(withUri(QStringLiteral("Map pack manifest timed out after 15 s"), uri));
    if (limit.exceeded()) throw MapPackError(withUri(QStringLiteral("Map pack manifest is too large"), uri));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw MapPackError(withUri(QStringLiteral("Map pack manifest failed: ") + reply->errorString(), uri));
    if (status.toInt() != 200)
        throw MapPackError(withUri(QStringLiteral("Map pack manifest returned %1").arg(status.toInt()), uri));
    co_return MapPackManifest::fromJson(reply->readAll(), uri);
}

Stream<MapPackTransfer> MapPackRemoteDataSource::download(QUrl uri, QString partialFile, qint64 expectedSize) {
    auto job = std::make_shared<TransferJob>(*_http, _clock, std::move(uri), std::move(partialFile), expectedSize);
    std::weak_ptr<TransferJob> weak = job;
    // The strong capture keeps the job alive after this function returns. start() uses this
    // object's network manager, so listening must begin while the data source lives.
    job->controller.setOnListen([job] { job->start(); });
    job->controller.setOnCancel([weak] {
        if (auto self = weak.lock()) self->stop();
    });
    return job->controller.stream();
}

}  // namespace kestrix
