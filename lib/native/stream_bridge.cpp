/*
 * Runs the life cycle shared by the bridges: start installs callbacks, stop removes them, and
 * close also ends the streams. Two counters hold back the end of a close: receiver releases still
 * queued and outside calls still running. Whichever reaches zero last finishes it. All of this
 * state changes on the event loop, so the order of steps matters rather than locking.
 */
#include "native/stream_bridge.h"

#include "core/kestrix_exception.h"

#include "native/delivery_queue.h"

namespace kestrix {

namespace {
QFuture<void> finishedFuture() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}
}  // namespace

StreamBridgeBase::StreamBridgeBase(std::shared_ptr<const CoreContext> context) : _context(std::move(context)) {}

StreamBridgeBase::~StreamBridgeBase() {
    // Whoever still waits learns the bridge is gone rather than waiting for ever.
    finishDrainWaiters();
    if (_closePromise) {
        _closePromise->finish();
    }
}

void StreamBridgeBase::start() {
    if (_started || _closing) {
        return;
    }
    registerCallback();
    // Set only after the registration succeeded, so a start that threw can be tried again.
    _started = true;
}

void StreamBridgeBase::stop() {
    if (!_started) {
        return;
    }
    // When this throws, the bridge still counts as started and keeps its generation, because the
    // callback may still be installed.
    unregisterCallback();
    _started = false;
    // Deliveries carry the generation of their installation: one queued under 0 no longer matches
    // once this makes it 1, even if the bridge has been started again.
    ++_generation;
}

QFuture<void> StreamBridgeBase::close() {
    if (_closeResult) {
        return *_closeResult;
    }
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    _closeResult = promise->future();
    try {
        stop();
    } catch (...) {
        promise->setException(std::current_exception());
        promise->finish();
        return *_closeResult;
    }
    _closing = true;
    _closePromise = std::move(promise);
    // With nothing outstanding the close ends at once; otherwise releaseFinished or
    // outsideCallFinished ends it later.
    if (_pendingReleases == 0 && _outsideCalls == 0) {
        finishClose();
    }
    return *_closeResult;
}

QFuture<void> StreamBridgeBase::drained() {
    // Looks at receiver releases only; a running outside call does not delay this result.
    if (_pendingReleases == 0) {
        return finishedFuture();
    }
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    _drainWaiters.push_back(promise);
    return promise->future();
}

void StreamBridgeBase::releaseAfterDrain(std::shared_ptr<NativeReceiverBase> receiver) {
    if (!receiver) {
        return;
    }
    ++_pendingReleases;
    // Queued behind every delivery the core made before the removal; it runs even when this
    // bridge is gone by then.
    postDelivery([receiver = std::move(receiver), bridge = QPointer<StreamBridgeBase>(this)] {
        receiver->close();
        if (bridge) {
            bridge->releaseFinished();
        }
    });
}

void releaseRecordWith(const CoreContext& context, void* record) {
    try {
        context.bindings().kestrixFreeBuffer(record);
    } catch (const std::exception& e) {
        qCWarning(lcNativeBridge) << "could not release a record:" << e.what();
    }
}

void StreamBridgeBase::releaseRecord(void* record) const { releaseRecordWith(*_context, record); }

void StreamBridgeBase::releaseFinished() {
    // With two releases pending, the first call leaves 1 and returns; the second reaches 0 and
    // wakes the waiters.
    if (--_pendingReleases > 0) {
        return;
    }
    finishDrainWaiters();
    if (_closing && _closePromise && _outsideCalls == 0) {
        finishClose();
    }
}

QThreadPool* StreamBridgeBase::outsideCallPool() {
    // One thread per vehicle the core tracks at most, so transfers of different vehicles never
    // wait for each other.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(32);
        return p;
    }();
    return pool;
}

void StreamBridgeBase::trackOutsideCall(QFuture<void> future) {
    // Drops futures that have ended so the list does not grow with every call. The counter is
    // separate and falls only when the continuation runs on the event loop.
    std::erase_if(_outsideFutures, [](const QFuture<void>& f) { return f.isFinished(); });
    _outsideFutures.push_back(std::move(future));
    ++_outsideCalls;
}

void StreamBridgeBase::outsideCallFinished() {
    if (--_outsideCalls > 0) {
        return;
    }
    if (_closing && _closePromise && _pendingReleases == 0) {
        finishClose();
    }
}

void StreamBridgeBase::waitForOutsideCalls() {
    for (QFuture<void>& future : _outsideFutures) {
        future.waitForFinished();
    }
    _outsideFutures.clear();
}

void StreamBridgeBase::finishDrainWaiters() {
    // Taken out first, so a drained() call made while the waiters finish adds to a fresh list, not
    // the one being iterated.
    auto waiters = std::move(_drainWaiters);
    _drainWaiters.clear();
    for (auto& waiter : waiters) {
        waiter->finish();
    }
}

void StreamBridgeBase::finishClose() {
    // Cleared before the streams close, so a nested call finds no promise and cannot finish the
    // close twice.
    auto promise = std::move(_closePromise);
    _closePromise.reset();
    try {
        closeStreams();
    } catch (...) {
        // An error from ending the streams reaches the caller through the close result.
        promise->setException(std::current_exception());
    }
    promise->finish();
}

const CoreContext& StreamBridgeBase::requestContext() const {
    if (_closing) {
        throw KestrixInvalidStateException("the native session is closed");
    }
    return *_context;
}

}  // namespace kestrix
