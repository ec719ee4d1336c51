/*
 * Fetches the update feed and streams installers to disk over one network access manager. Both
 * paths follow the same pattern: start the request, arm a timer that aborts a silent reply, wait,
 * then find out why the wait ended. An abort ends the reply with an ordinary network error, so
 * flags for cancel and timeout are tested before the reply's own error. Failures are thrown, while
 * a cancelled download returns normally and leaves its caller to ask the DownloadCancel.
 */
#include "update/update_remote_data_source.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <coroutine>
#include <vector>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>

#include "core/reply_size_limit.h"
#include "update/update_feed_decoding.h"
#include "update/update_format_error.h"

namespace kestrix {

namespace {

// The coroutine can be resumed from inside one of the reply's own signals, where deleting the
// reply at once would destroy the sender; deleteLater() waits for the event loop.
struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

// Resumes on the reply's headers or its end (an abort ends it too), whichever comes first.
class HeadersOrEnd {
  public:
    explicit HeadersOrEnd(QPointer<QNetworkReply> reply) : _reply(std::move(reply)) {}
    // A reply that is gone or already finished will send no further signal, so waiting for one
    // would never end.
    bool await_ready() const { return !_reply || !_reply->isRunning(); }
    void await_suspend(std::coroutine_handle<> waiting) {
        // Both connections are dropped before resuming, because the headers and the end both
        // arrive and a coroutine must be resumed only once per wait. resume() comes last: it may
        // destroy this object, so nothing may touch it afterwards.
        auto resume = [this, waiting] {
            for (const QMetaObject::Connection& link : _links) QObject::disconnect(link);
            _links.clear();
            waiting.resume();
        };
        _links.push_back(QObject::connect(_reply.data(), &QNetworkReply::metaDataChanged, resume));
        _links.push_back(QObject::connect(_reply.data(), &QNetworkReply::finished, resume));
    }
    void await_resume() const {}

  private:
    QPointer<QNetworkReply> _reply;
    std::vector<QMetaObject::Connection> _links;
};

}  // namespace

UpdateRemoteDataSource::UpdateRemoteDataSource(QUrl feedBase, QString platform, Clock& clock,
                                               std::chrono::milliseconds timeout,
                                               std::chrono::milliseconds idleTimeout)
    : _feedBase(std::move(feedBase)),
      _platform(std::move(platform)),
      _clock(clock),
      _timeout(timeout),
      _idleTimeout(idleTimeout),
      _http(std::make_unique<QNetworkAccessManager>()) {}

UpdateRemoteDataSource::~UpdateRemoteDataSource() = default;

QUrl UpdateRemoteDataSource::feedUri(const QString& channel) const {
    QStringList segments;
    // Empty segments are dropped, so slashes at the end or doubled do not matter: base path
    // "/a//feed/" with channel "beta" and platform "linux" gives "/a/feed/beta/linux.json".
    for (const QString& segment : _feedBase.path().split(u'/')) {
        if (!segment.isEmpty()) segments << segment;
    }
    segments << channel << _platform + QStringLiteral(".json");
    QUrl address = _feedBase;
    address.setPath(u'/' + segments.join(u'/'));
    return address;
}

QCoro::Task<nlohmann::json> UpdateRemoteDataSource::fetchFeed(QUrl address) {
    QNetworkRequest request(address);
    request.setRawHeader("Cache-Control", "no-cache");
    // Redirects are not followed; one arrives as its 3xx status and fails the test for 200 below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply, ReplyDeleter> owned(_http->get(request));
    QPointer<QNetworkReply> reply = owned.get();
    const ReplySizeLimit limit(reply.data(), kMaxUpdateFeedBytes);
    // Tells a timeout apart from other ends of the reply, as the abort itself looks like any
    // network error.
    bool timedOut = false;
    TimerHandle timer = _clock.singleShot(_timeout, [reply, &timedOut] {
        if (reply && reply->isRunning()) {
            timedOut = true;
            reply->abort();
        }
    });
    if (reply->isRunning()) co_await reply.data();
    // The timer's callback refers to timedOut in this coroutine's frame, so it is cancelled as
    // soon as the wait is over.
    timer.cancel();
    if (timedOut) throw UpdateTransportError(QStringLiteral("Feed request timed out: ") + address.toString());
    // Tested ahead of the status and error, so that an oversized body is reported as a bad feed
    // and not as a broken connection.
    if (limit.exceeded())
        throw UpdateFormatError(QStringLiteral("Feed is larger than %1 bytes").arg(kMaxUpdateFeedBytes));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A body cut short by the connection is a transport failure, not a bad feed.
    if (!status.isValid() || isTransportFailure(reply->error())) throw UpdateTransportError(reply->errorString());
    if (status.toInt() != 200)
        throw UpdateTransportError(QStringLiteral("Feed request returned %1, uri=%2")
                                       .arg(status.toInt())
                                       .arg(address.toString()));
    co_return decodeUpdateFeedBody(reply->readAll());
}

QCoro::Task<void> UpdateRemoteDataSource::download(QUrl address, QString target, qint64 expectedSize,
                                                   Progress progress, std::shared_ptr<DownloadCancel> cancel) {
    // A cancel that came before the start sends no request at all.
    if (cancel->requested()) co_return;
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply, ReplyDeleter> owned(_http->get(request));
    QPointer<QNetworkReply> reply = owned.get();
    // A cancel aborts the reply, which wakes every wait below; posted, so the waiting
    // coroutine never resumes inside the caller of cancel().
    cancel->setAbort([reply] {
        QMetaObject::invokeMethod(
            reply.data(), [reply] { if (reply && reply->isRunning()) reply->abort(); }, Qt::QueuedConnection);
    });
    // Takes the abort hook back on every exit, so a later cancel does not act on a finished
    // download. It is declared after the reply's owner and so runs before the reply is released.
    struct ClearAbort {
        DownloadCancel& cancel;
        ~ClearAbort() { cancel.clearAbort(); }
    } clearAbort{*cancel};
    bool timedOut = false;
    auto abortOnSilence = [reply, &timedOut] {
        if (reply && reply->isRunning()) {
            timedOut = true;
            reply->abort();
        }
    };
    TimerHandle timer = _clock.singleShot(_timeout, abortOnSilence);
    // The wait is skipped when the status is already known or the reply has ended, since the
    // signal may have passed.
    if (reply->isRunning() && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull()) {
        co_await HeadersOrEnd{reply};
    }
    // Checked first after the wait, because a cancel aborts the reply and would otherwise surface
    // as a network error.
    if (cancel->requested()) co_return;
    if (timedOut) throw UpdateTransportError(QStringLiteral("No answer in time"));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) throw UpdateTransportError(reply->errorString());
    if (status.toInt() != 200)
        throw UpdateTransportError(QStringLiteral("Download returned %1, uri=%2")
                                       .arg(status.toInt())
                                       .arg(address.toString()));
    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    // The declared length serves only the progress display; the limit on the body below is
    // expectedSize from the caller.
    const qint64 total = declared.isValid() ? declared.toLongLong() : expectedSize;
    // Opened only after a 200, so an error page is never written. Truncating drops whatever an
    // earlier attempt left in the file.
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw UpdateTransportError(QStringLiteral("Cannot write ") + target + QStringLiteral(": ") + file.errorString());
    qint64 received = 0;
    while (true) {
        if (cancel->requested()) co_return;
        // Armed again on each pass, with _idleTimeout in place of the _timeout that covered the
        // headers: from here the wait for more data is what counts.
        timer = _clock.singleShot(_idleTimeout, abortOnSilence);
        // Waits only when nothing is buffered and more can come. The wait has no limit of its own
        // (-1); the timer or a cancel ends it by aborting the reply.
        if (reply->bytesAvailable() == 0 && reply->isRunning()) co_await qCoro(reply.data()).waitForReadyRead(-1);
        // The cancel may have come during the wait, and its remaining data must not be written.
        if (cancel->requested()) co_return;
        const QByteArray chunk = reply->readAll();
        if (!chunk.isEmpty()) {
            // The sum is tested before the write: with 900 of 1000 bytes received, a chunk of 200
            // makes 1100, so the reply is aborted and that chunk never reaches the file.
            received += chunk.size();
            // A body beyond the announced size is never what the feed promised.
            if (received > expectedSize) {
                reply->abort();
                throw UpdateTransportError(QStringLiteral("Download exceeds the announced size of %1 bytes")
                                               .arg(expectedSize));
            }
            if (file.write(chunk) != chunk.size())
                throw UpdateTransportError(QStringLiteral("Cannot write ") + target + QStringLiteral(": ") +
                                           file.errorString());
            progress(received, total);
        }
        // A finished reply can still hold unread bytes, so the loop ends only when it has stopped
        // and its buffer is empty.
        if (!reply->isRunning() && reply->bytesAvailable() == 0) break;
    }
    timer.cancel();
    // A timeout leaves the loop like a normal end and is told apart here. The division gives whole
    // seconds, so 1500 ms reads as 1 s.
    if (timedOut) throw UpdateTransportError(QStringLiteral("No data for %1 s").arg(_idleTimeout.count() / 1000));
    if (reply->error() != QNetworkReply::NoError) throw UpdateTransportError(reply->errorString());
    // Closing flushes buffered bytes before the caller checks the file. A body shorter than
    // expectedSize is not refused here; the caller's size check finds it.
    file.close();
}

}  // namespace kestrix
