#include "video/rtp_h264_relay.h"

#include <QPromise>
#include <QThread>
#include <QCoroFuture>

#include "video/rtp_h264_relay_worker.h"

namespace kestrix {

namespace {

// Runs `work` on the worker's thread; the future completes with its result.
template <typename F>
auto onWorker(QObject* worker, F work) -> QFuture<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        worker,
        [promise, work = std::move(work)]() mutable {
            if constexpr (std::is_void_v<R>) {
                work();
            } else {
                promise->addResult(work());
            }
            promise->finish();
        },
        Qt::QueuedConnection);
    return future;
}

}  // namespace

RtpH264Relay::RtpH264Relay(Options options)
    : _playerWanted(std::make_shared<StreamController<std::monostate>>(StreamOptions{.broadcast = true})),
      _thread(new QThread) {
    _thread->setObjectName(QStringLiteral("video relay"));
    std::weak_ptr<StreamController<std::monostate>> weak = _playerWanted;
    _worker = new RtpH264RelayWorker(options, [weak] {
        postToEventLoop([weak] {
            if (auto controller = weak.lock()) controller->add(std::monostate{});
        });
    });
    _worker->moveToThread(_thread);
    // The worker and its sockets are deleted on their own thread once it ends.
    QObject::connect(_thread, &QThread::finished, _worker, &QObject::deleteLater);
    _thread->start();
}

RtpH264Relay::~RtpH264Relay() {
    QMetaObject::invokeMethod(_worker, [worker = _worker] { worker->stop(); }, Qt::BlockingQueuedConnection);
    _thread->quit();
    _thread->wait();
    delete _thread;
}

QCoro::Task<std::expected<quint16, QString>> RtpH264Relay::start(QString host, quint16 port) {
    RtpH264RelayWorker* worker = _worker;
    // Named before the co_await: GCC 12 destroys a lambda temporary of a co_await expression
    // twice, which frees the captured host text twice.
    QFuture<std::expected<quint16, QString>> started =
        onWorker(worker, [worker, host, port] { return worker->start(host, port); });
    co_return co_await started;
}

QCoro::Task<void> RtpH264Relay::stop() {
    RtpH264RelayWorker* worker = _worker;
    QFuture<void> stopped = onWorker(worker, [worker] { worker->stop(); });
    co_await stopped;
}

Stream<std::monostate> RtpH264Relay::playerWanted() const { return _playerWanted->stream(); }

}  // namespace kestrix
