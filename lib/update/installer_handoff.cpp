/*
 * Hands the installer to a separate shell process and waits for its sign of life. The order
 * matters: the installer is checked, the files of an earlier run are removed, the script is
 * written and started, and a ready file is then polled for until a deadline. All these files lie
 * in the installer's folder. The object and its clock must outlive the task, which uses them after
 * its waits.
 */
#include "update/installer_handoff.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>

#include "update/update_downloader.h"
#include "update/update_failure.h"

namespace kestrix {

namespace {

Failure launchFailure(const QString& reason) {
    return updateFailure(QStringLiteral("Cannot start installer: ") + reason, UpdateFailureKind::launch);
}

}  // namespace

InstallerHandoff::InstallerHandoff(QString appPath, qint64 appPid, Clock& clock, Starter start, Killer kill,
                                   std::chrono::milliseconds readyTimeout, std::chrono::milliseconds pollInterval)
    : _appPath(std::move(appPath)),
      _appPid(appPid),
      _clock(clock),
      _start(std::move(start)),
      _kill(std::move(kill)),
      _readyTimeout(readyTimeout),
      _pollInterval(pollInterval) {
    if (!_start) {
        _start = [](const QString& program, const QStringList& arguments) -> std::optional<qint64> {
            qint64 pid = 0;
            // Success means that the process was started, not that the script got anywhere; the
            // ready file shows that.
            if (!QProcess::startDetached(program, arguments, QString(), &pid)) return std::nullopt;
            return pid;
        };
    }
    if (!_kill) _kill = [](qint64 pid) { ::kill(static_cast<pid_t>(pid), SIGTERM); };
}

QStringList InstallerHandoff::watchdogArguments(const QString& installerPath, const QString& sha256) const {
    const QDir folder = QFileInfo(installerPath).dir();
    // Passed by position, so the script depends on this order.
    return {_appPath,
            QString::number(_appPid),
            installerPath,
            folder.filePath(QStringLiteral("watchdog.log")),
            folder.filePath(QStringLiteral("watchdog.ready")),
            sha256};
}

QCoro::Task<Result<void>> InstallerHandoff::launch(QString installerPath, qint64 size, QString sha256) {
    if (!co_await fileMatchesOnWorker(installerPath, size, sha256))
        co_return fail(launchFailure(QStringLiteral("the installer no longer matches its digest")));
    const QDir folder = QFileInfo(installerPath).dir();
    const QString ready = folder.filePath(QStringLiteral("watchdog.ready"));
    const QString log = folder.filePath(QStringLiteral("watchdog.log"));
    // A ready file from an earlier run would pass for an answer from the new one.
    QFile::remove(ready);
    // The script is ours and fixed; it lies in the private download folder beside the installer.
    const QString script = folder.filePath(QStringLiteral("watchdog.sh"));
    // QFile::copy refuses to overwrite, so an old script would make the copy below fail.
    QFile::remove(script);
    if (!QFile::copy(QStringLiteral(":/update/installer_watchdog.sh"), script))
        co_return fail(launchFailure(QStringLiteral("cannot write ") + script));
    // No execute bit is needed, as /bin/sh is given the script to read.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner);
    const std::optional<qint64> pid =
        _start(QStringLiteral("/bin/sh"), QStringList{script} + watchdogArguments(installerPath, sha256));
    if (!pid) co_return fail(launchFailure(QStringLiteral("the watchdog did not start")));
    const Clock::TimePoint deadline = _clock.now() + _readyTimeout;
    while (true) {
        // Looked for before the deadline is tested, so a file made during the last sleep still
        // counts.
        if (QFileInfo::exists(ready)) co_return Result<void>{};
        if (_clock.now() > deadline) break;
        co_await _clock.sleep(_pollInterval);
    }
    // Without this, a slow watchdog could still go to work after the failure was reported.
    _kill(*pid);
    co_return fail(launchFailure(QStringLiteral("WatchdogNotStartedException: No ready file after %1 s; see %2")
                                     .arg(std::chrono::duration_cast<std::chrono::seconds>(_readyTimeout).count())
                                     .arg(log)));
}

}  // namespace kestrix
