/*
 * Queues work on the application object's event loop and logs stream errors that no handler took.
 */
#include "core/stream.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace kestrix {

Q_LOGGING_CATEGORY(lcStream, "core.stream")

void postToEventLoop(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        qCCritical(lcStream) << "no application object: posted work dropped";
        return;
    }
    // A queued call returns at once, even on the application's own thread.
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

void reportUnhandledStreamError(const std::exception_ptr& error) {
    try {
        // Rethrowing is how the stored exception's type and text are reached.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        qCWarning(lcStream) << "unhandled stream error:" << e.what();
    } catch (...) {
        qCWarning(lcStream) << "unhandled stream error of unknown type";
    }
}

}  // namespace kestrix
