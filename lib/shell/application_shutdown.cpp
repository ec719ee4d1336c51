#include "shell/application_shutdown.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPromise>
#include <exception>
#include <memory>

#include <qcoro/qcorofuture.h>

#include "core/service_registry.h"
#include "native/kestrix_session.h"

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

QCoro::Task<void> closeSession() {
    if (!sl().isRegistered<KestrixSession>()) {
        co_return;  // the core never opened
    }
    std::shared_ptr<KestrixSession> session = sl().get<KestrixSession>();
    QFuture<void> closed = session->close();
    co_await closed;
}

QCoro::Task<void> runShutdown(std::shared_ptr<QPromise<void>> promise) {
    co_await dispose();
    promise->finish();
}

}  // namespace

QCoro::Task<void> dispose() {
    try {
        co_await closeSession();
    } catch (...) {
        qCWarning(lcShutdown).noquote() << "closing the native session failed:" << describe(std::current_exception());
    }
    try {
        sl().reset();
    } catch (...) {
        qCWarning(lcShutdown).noquote() << "resetting the registry failed:" << describe(std::current_exception());
    }
}

ApplicationShutdown::ApplicationShutdown(EndProcess endProcess) : _endProcess(std::move(endProcess)) {
    if (!_endProcess) {
        _endProcess = [](int exitCode) { QCoreApplication::exit(exitCode); };
    }
}

QFuture<void> ApplicationShutdown::disposeOnce() {
    if (!_done) {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        _done = promise->future();
        runShutdown(promise);
    }
    return *_done;
}

QCoro::Task<void> ApplicationShutdown::exitForInstaller() {
    QFuture<void> done = disposeOnce();
    co_await done;
    _endProcess(0);
}

}  // namespace kestrix
