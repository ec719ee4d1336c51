#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <qcoro/qcorotask.h>

#include "core/clock.h"
#include "core/result.h"

namespace kestrix {

// Starts the watchdog that replaces the running program with the verified installer: a fixed
// shell script that gets every path as an argument. Answers once the watchdog has shown that it
// runs by making its ready file; the caller then shuts the program down.
class InstallerHandoff {
  public:
    // Starts `program` with `arguments` detached from this process; the process id, or none.
    using Starter = std::function<std::optional<qint64>(const QString& program, const QStringList& arguments)>;
    using Killer = std::function<void(qint64 pid)>;

    InstallerHandoff(QString appPath, qint64 appPid, Clock& clock = systemClock(), Starter start = {},
                     Killer kill = {}, std::chrono::milliseconds readyTimeout = std::chrono::seconds(20),
                     std::chrono::milliseconds pollInterval = std::chrono::milliseconds(200));

    // The arguments the watchdog script is started with, after the script's own path.
    QStringList watchdogArguments(const QString& installerPath, const QString& sha256) const;

    // Verifies the installer again, then hands it over. Failures are launch failures with
    // "Cannot start installer: " and the reason.
    QCoro::Task<Result<void>> launch(QString installerPath, qint64 size, QString sha256);

  private:
    QString _appPath;
    qint64 _appPid;
    Clock& _clock;
    Starter _start;
    Killer _kill;
    std::chrono::milliseconds _readyTimeout;
    std::chrono::milliseconds _pollInterval;
};

}  // namespace kestrix
