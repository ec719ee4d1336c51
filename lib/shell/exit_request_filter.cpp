/*
 * Delays the window's close until the shared shutdown is done. A close request starts or joins the
 * shutdown and is ignored while that is pending; a waiting coroutine then closes the window again,
 * and this second request passes.
 */
#include "shell/exit_request_filter.h"

#include <qcoro/qcorofuture.h>
#include <QCloseEvent>

#include "shell/application_shutdown.h"

namespace kestrix {

ExitRequestFilter::ExitRequestFilter(QWidget& window, ApplicationShutdown& shutdown)
    : QObject(&window), _window(&window), _shutdown(shutdown) {
    window.installEventFilter(this);
}

bool ExitRequestFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _window || event->type() != QEvent::Close || _granted) {
        return QObject::eventFilter(watched, event);
    }
    QFuture<void> done = _shutdown.disposeOnce();
    // Covers a shutdown that finished earlier or completed within the call, where no second close
    // is needed.
    if (done.isFinished()) {
        _granted = true;
        return QObject::eventFilter(watched, event);
    }
    event->ignore();
    grantWhenDone(done, this);
    // Returning true keeps the ignored event from the window's own handler, which could otherwise
    // accept it.
    return true;
}

QCoro::Task<void> ExitRequestFilter::grantWhenDone(QFuture<void> done, QPointer<ExitRequestFilter> self) {
    co_await done;
    // The filter dies with its window, which can happen during the wait, so the coroutine touches
    // it only through the weak pointer.
    if (self) {
        self->grant();
    }
}

void ExitRequestFilter::grant() {
    // Must be set before close(), which sends a new close event through this same filter.
    _granted = true;
    if (_window) {
        _window->close();
    }
}

}  // namespace kestrix
