#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

#include "native/task_outcome.h"

namespace kestrix::e2e {

// Runs the event loop until `done` holds or `limit` passes; true when it held.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
// Runs the event loop for `duration`.
void pause(std::chrono::milliseconds duration);

// Waiting for a task that may throw: QCoro::waitFor never returns when it does.
using test::outcomeOf;
using test::settle;
using test::TaskOutcome;

// "KestrixBusyException(status: 5, message: ...)" for a binding error, what() otherwise.
QString describe(const std::exception_ptr& error);

}  // namespace kestrix::e2e
