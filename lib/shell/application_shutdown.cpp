/*
 * Ends the program's services once, in a fixed order: video players, running root, native session,
 * registry. The first disposeOnce call starts the run and keeps its future, which later callers
 * share, so the window's close and the installer hand-off can both wait for the same work. A
 * failing step is logged and the next one still runs, which lets the future finish in every
 * handled case.
 */
#include "shell/application_shutdown.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <exception>
#include <memory>

#include <qcoro/qcorofuture.h>

#include "core/service_registry.h"
#include "native/kestrix_session.h"
#include "video/live_video_panel.h"

namespace kestrix {

namespace {

Q_LOGGING_CATEGORY(lcShutdown, "shell.shutdown")

QString describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Checks the registration first, because asking for a session that was never registered is not a
// valid lookup. The local shared pointer keeps the session alive across the wait.
QCoro::Task<void> closeSession() {
    if (!sl().isRegistered<KestrixSession>()) {
        co_return;  // the core never opened
    }
    std::shared_ptr<KestrixSession> session = sl().get<KestrixSession>();
    QFuture<void> closed = session->close();
    co_await closed;
}

}  // namespace

QCoro::Task<void> dispose() {
    try {
        co_await closeSession();
    } catch (...) {
        qCWarning(lcShutdown).noquote()
            << "closing the native session failed:" << describe(std::current_exception());
    }
    // Comes after the session has closed, since the reset drops the registry's hold on the
    // services.
    try {
        sl().reset();
    } catch (...) {
        qCWarning(lcShutdown).noquote()
            << "resetting the registry failed:" << describe(std::current_exception());
    }
}

// An empty function counts as not given, so _endProcess can be called later without a check.
ApplicationShutdown::ApplicationShutdown(EndProcess endProcess) : _endProcess(std::move(endProcess)) {
    if (!_endProcess) {
        _endProcess = [](int exitCode) { QCoreApplication::exit(exitCode); };
    }
}

QFuture<void> ApplicationShutdown::disposeOnce() {
    if (!_done) {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        // Stored before run starts: QCoro tasks begin at once, so a call of disposeOnce made from
        // within a step already finds the future and does not start a second shutdown.
        _done = promise->future();
        // The release function is copied into the coroutine, so setting another one after this
        // point has no effect. The returned task is dropped; the coroutine goes on by itself and
        // reports through the promise.
        run(_releaseRoot, promise);
    }
    return *_done;
}

QCoro::Task<void> ApplicationShutdown::run(std::function<QCoro::Task<void>()> releaseRoot,
                                           std::shared_ptr<QPromise<void>> done) {
    // The video players go first, while everything they might touch still exists.
    try {
        QCoro::Task<void> disposing = LiveVideoPanel::disposePlayers();
        co_await std::move(disposing);
    } catch (...) {
        qCWarning(lcShutdown).noquote() << "releasing the video players failed:" << describe(std::current_exception());
    }
    // Empty when no monitoring root was set, for instance when the native core was unavailable.
    if (releaseRoot) {
        try {
            QCoro::Task<void> releasing = releaseRoot();
            co_await releasing;
        } catch (...) {
            qCWarning(lcShutdown).noquote()
                << "releasing the root failed:" << describe(std::current_exception());
        }
    }
    // Needs no try block, because dispose catches the failures of both its steps; finish is
    // therefore reached.
    co_await dispose();
    done->finish();
}

QCoro::Task<void> ApplicationShutdown::exitForInstaller() {
    // Joins a shutdown that the window's close may already have started, so the process ends only
    // after the services are released.
    QFuture<void> done = disposeOnce();
    co_await done;
    _endProcess(0);
}

}  // namespace kestrix
