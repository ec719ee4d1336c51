/*
 * Support for the event runtime: a task that completes without suspending, for handlers returning
 * void, and the logging of exceptions that escape a handler.
 */
#include "core/bloc.h"

namespace kestrix {

Q_LOGGING_CATEGORY(lcBloc, "core.bloc")

namespace detail {

QCoro::Task<void> readyTask() { co_return; }

void reportHandlerError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        qCWarning(lcBloc) << "event handler failed:" << e.what();
    } catch (...) {
        qCWarning(lcBloc) << "event handler failed with an unknown exception";
    }
}

}  // namespace detail

}  // namespace kestrix
