/*
 * Asks the system why a serial device is refused and carries the answer inside a Failure. diagnose
 * turns errno into a SerialAccessProblem, serialAccessFailure stores it as a number beside the
 * operator text, and serialAccessProblemOf reads it back, so callers need not parse the message.
 */
#include "link/serial_device_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace kestrix {

SerialAccessProblem SerialDeviceCheckImpl::diagnose(const QString& devicePath) const {
    const QByteArray path = QFile::encodeName(devicePath);
    if (path.isEmpty()) return SerialAccessProblem::none;
    // A path that does not exist fails here with ENOENT and gives none, not noPermission.
    if (::access(path.constData(), R_OK | W_OK) != 0) {
        return errno == EACCES || errno == EPERM ? SerialAccessProblem::noPermission
                                                 : SerialAccessProblem::none;
    }
    // O_NONBLOCK keeps the open from waiting for a carrier signal; O_NOCTTY keeps the device from
    // becoming the controlling terminal.
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        switch (errno) {
            case EBUSY:
                return SerialAccessProblem::busy;
            case EACCES:
            case EPERM:
                return SerialAccessProblem::noPermission;
            default:
                return SerialAccessProblem::none;
        }
    }
    ::close(fd);
    return SerialAccessProblem::none;
}

Failure serialAccessFailure(SerialAccessProblem problem, const QString& devicePath) {
    QString text;
    switch (problem) {
        case SerialAccessProblem::noPermission:
            text = QStringLiteral("沒有權限開啟序列埠 %1：請將目前的使用者加入 dialout 群組，登出後再登入")
                       .arg(devicePath);
            break;
        case SerialAccessProblem::busy:
            text = QStringLiteral("序列埠 %1 正被其他程式使用：請關閉占用它的程式（例如其他地面站）")
                       .arg(devicePath);
            break;
        case SerialAccessProblem::none:
            break;
    }
    Failure failure = Failure::link(text);
    failure.detail = static_cast<int>(problem);
    return failure;
}

SerialAccessProblem serialAccessProblemOf(const Failure& failure) {
    // The kind is tested first because detail is a plain number that other kinds use for their own
    // codes, as MapPack does.
    if (failure.kind != FailureKind::Link) return SerialAccessProblem::none;
    switch (failure.detail) {
        case static_cast<int>(SerialAccessProblem::noPermission):
            return SerialAccessProblem::noPermission;
        case static_cast<int>(SerialAccessProblem::busy):
            return SerialAccessProblem::busy;
        default:
            return SerialAccessProblem::none;
    }
}

}  // namespace kestrix
