#pragma once

#include <QFuture>
#include <QPromise>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace kestrix {

// The registry side of the shutdown: closes the native session when one is registered (its
// bridges in their fixed order, then the core), then drops every registration. Each step runs
// even when the one before failed; errors are logged, never thrown.
QCoro::Task<void> dispose();

// The one shutdown of the program, shared by the window's close and the installer hand-off.
class ApplicationShutdown {
  public:
    // How the process ends after the installer hand-off; by default the event loop leaves with
    // the code, so the runner returns it.
    using EndProcess = std::function<void(int exitCode)>;

    explicit ApplicationShutdown(EndProcess endProcess = {});
    ApplicationShutdown(const ApplicationShutdown&) = delete;
    ApplicationShutdown& operator=(const ApplicationShutdown&) = delete;

    // Run first by the shutdown: lets the running root close its state holders while the native
    // session is still open. Set once the root exists.
    void setReleaseRoot(std::function<QCoro::Task<void>()> releaseRoot) {
        _releaseRoot = std::move(releaseRoot);
    }

    // Starts the shutdown on the first call; every call returns that same future, pending or
    // finished. The future always finishes without an exception.
    QFuture<void> disposeOnce();
    // Whether the shutdown has started.
    bool hasStarted() const { return _done.has_value(); }

    // The shutdown, then the end of the process with exit code 0. For the update prompt, once
    // the installer has been started.
    QCoro::Task<void> exitForInstaller();

  private:
    static QCoro::Task<void> run(std::function<QCoro::Task<void>()> releaseRoot,
                                 std::shared_ptr<QPromise<void>> done);

    EndProcess _endProcess;
    std::function<QCoro::Task<void>()> _releaseRoot;
    std::optional<QFuture<void>> _done;
};

}  // namespace kestrix
