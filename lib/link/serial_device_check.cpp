#include "link/serial_device_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace kestrix {

SerialAccessProblem SerialDeviceCheckImpl::diagnose(const QString& devicePath) const {
    const QByteArray path = QFile::encodeName(devicePath);
    if (path.isEmpty()) return SerialAccessProblem::None;
    if (::access(path.constData(), R_OK | W_OK) != 0) {
        return errno == EACCES || errno == EPERM ? SerialAccessProblem::NoPermission
                                                 : SerialAccessProblem::None;
    }
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        switch (errno) {
            case EBUSY:
                return SerialAccessProblem::Busy;
            case EACCES:
            case EPERM:
                return SerialAccessProblem::NoPermission;
            default:
                return SerialAccessProblem::None;
        }
    }
    ::close(fd);
    return SerialAccessProblem::None;
}

Failure serialAccessFailure(SerialAccessProblem problem, const QString& devicePath) {
    QString text;
    switch (problem) {
        case SerialAccessProblem::NoPermission:
            text = QStringLiteral("沒有權限開啟序列埠 %1：請將目前的使用者加入 dialout 群組，登出後再登入")
                       .arg(devicePath);
            break;
        case SerialAccessProblem::Busy:
            text = QStringLiteral("序列埠 %1 正被其他程式使用：請關閉占用它的程式（例如其他地面站）")
                       .arg(devicePath);
            break;
        case SerialAccessProblem::None:
            break;
    }
    Failure failure = Failure::link(text);
    failure.detail = static_cast<int>(problem);
    return failure;
}

SerialAccessProblem serialAccessProblemOf(const Failure& failure) {
    if (failure.kind != FailureKind::Link) return SerialAccessProblem::None;
    switch (failure.detail) {
        case static_cast<int>(SerialAccessProblem::NoPermission):
            return SerialAccessProblem::NoPermission;
        case static_cast<int>(SerialAccessProblem::Busy):
            return SerialAccessProblem::Busy;
        default:
            return SerialAccessProblem::None;
    }
}

}  // namespace kestrix
