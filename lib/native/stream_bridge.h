#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "core/stream.h"
#include "native/core_context.h"
#include "native/native_receiver.h"

namespace kestrix {

// Hands a record back to the core; never throws (a failure is logged).
void releaseRecordWith(const CoreContext& context, void* record);

// Turns the callbacks of one kind of core event into streams on the event loop. Installs its
// callbacks on start and removes them on stop; every installation has its own generation, so a
// delivery made for an earlier installation never reaches the streams. Receivers of removed
// callbacks are closed only after the deliveries already queued have run (and released their
// records); close waits for that before it ends the streams.
//
// Everything here runs on the event loop; the fields need no lock.
class StreamBridgeBase : public QObject {
public:
    explicit StreamBridgeBase(std::shared_ptr<const CoreContext> context);
    ~StreamBridgeBase() override;

    // Installs the callbacks unless started or closing. Throws what the installation throws
    // (a refused feature gate, the status of a set-callback call); the bridge then stays stopped.
    void start();
    // Removes the callbacks when started and begins a new generation.
    void stop();
    // The first call stops the bridge for good, waits for the queued deliveries and ends the
    // streams; every call returns that same result.
    QFuture<void> close();
    // Completes when no receiver release is pending.
    QFuture<void> drained();

    bool isStarted() const { return _started; }
    bool isClosing() const { return _closing; }
    int generation() const { return _generation; }
    const CoreContext& context() const { return *_context; }
    // The context for a request to the core. Once the bridge's close has begun the session is
    // going away and its core handle with it, so requests are refused instead of reaching a
    // destroyed core.
    const CoreContext& requestContext() const;
    const std::shared_ptr<const CoreContext>& sharedContext() const { return _context; }

    // Blocks until every call started with runOutside has returned. For a session dropped
    // without close, before it destroys the core.
    void waitForOutsideCalls();

protected:
    virtual void registerCallback() = 0;
    virtual void unregisterCallback() = 0;
    // Ends every stream of the bridge.
    virtual void closeStreams() = 0;

    // A delivery of `generation` may reach the streams.
    bool accepts(int generation) const { return _started && !_closing && generation == _generation; }

    // Closes `receiver` once the deliveries queued before this call have run.
    void releaseAfterDrain(std::shared_ptr<NativeReceiverBase> receiver);
    // Hands a record back to the core, exactly once per record; never throws.
    void releaseRecord(void* record) const;

    // Runs `call` on a worker thread of its own pool, for a core call that returns only when
    // its work has ended, so that it never holds the event loop. Until the call has returned
    // the bridge's close does not finish, and so the session does not destroy the core under
    // it. `call` must not throw.
    template <typename T>
    QFuture<T> runOutside(std::function<T()> call) {
        QFuture<T> future = QtConcurrent::run(outsideCallPool(), std::move(call));
        trackOutsideCall(QFuture<void>(future));
        future.then(this, [this](const T&) { outsideCallFinished(); });
        return future;
    }

private:
    static QThreadPool* outsideCallPool();
    void trackOutsideCall(QFuture<void> future);
    void outsideCallFinished();

    void releaseFinished();
    void finishDrainWaiters();
    void finishClose();

    std::shared_ptr<const CoreContext> _context;
    bool _started = false;
    bool _closing = false;
    int _generation = 0;
    int _pendingReleases = 0;
    int _outsideCalls = 0;
    std::vector<QFuture<void>> _outsideFutures;
    std::vector<std::shared_ptr<QPromise<void>>> _drainWaiters;
    std::shared_ptr<QPromise<void>> _closePromise;
    std::optional<QFuture<void>> _closeResult;
};

// A bridge whose main stream carries values of T. (emitValue is the emit of the bridge
// contract; Qt reserves the plain name.)
template <typename T>
class StreamBridge : public StreamBridgeBase {
public:
    using Value = T;
    using StreamBridgeBase::StreamBridgeBase;

    // Broadcast: every current listener gets each value; later listeners get only later values.
    Stream<T> events() const { return _events.stream(); }

protected:
    void emitValue(int generation, const T& value) {
        if (accepts(generation) && !_events.isClosed()) {
            _events.add(value);
        }
    }
    void emitError(int generation, std::exception_ptr error) {
        if (accepts(generation) && !_events.isClosed()) {
            _events.addError(std::move(error));
        }
    }
    // The same for a bridge's further streams.
    template <typename U>
    void emitTo(StreamController<U>& controller, int generation, const U& value) {
        if (accepts(generation) && !controller.isClosed()) {
            controller.add(value);
        }
    }
    template <typename U>
    void emitErrorTo(StreamController<U>& controller, int generation, std::exception_ptr error) {
        if (accepts(generation) && !controller.isClosed()) {
            controller.addError(std::move(error));
        }
    }

    void closeStreams() override { _events.close(); }

    // Reads a delivered record into a value and emits it (or the reader's error) on
    // `controller`, then releases the record exactly once. A null record is ignored.
    template <typename U, typename Record, typename Read>
    void deliver(StreamController<U>& controller, int generation, Record* record, Read&& read) {
        if (record == nullptr) {
            return;
        }
        try {
            emitTo(controller, generation, read(*record));
        } catch (...) {
            try {
                emitErrorTo(controller, generation, std::current_exception());
            } catch (...) {
                qCWarning(lcNativeBridge) << "a record error could not be delivered";
            }
        }
        releaseRecord(record);
    }

    StreamController<T>& eventsController() { return _events; }

private:
    StreamController<T> _events{StreamOptions{.broadcast = true, .sync = true}};
};

}  // namespace kestrix
