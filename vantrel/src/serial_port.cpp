#include "serial_port.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core_error.h"
#include "kestrix_core.h"

namespace vantrel {

namespace {

struct Rate {
    std::uint32_t baud;
    speed_t constant;
};

constexpr Rate kRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

[[noreturn]] void failOpen(std::int32_t status, const std::string& path, const std::string& why) {
    fail(status, "cannot open serial port " + path + ": " + why);
}

// Closes the descriptor unless released.
struct FdGuard {
    int fd;
    ~FdGuard() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    int release() {
        const int out = fd;
        fd = -1;
        return out;
    }
};

}  // namespace

int openSerialPort(const std::string& path, std::uint32_t baud) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        failOpen(KESTRIX_ERR_NOT_CONNECTED, path, std::strerror(errno));
    }
    if (!S_ISCHR(info.st_mode)) {
        failOpen(KESTRIX_ERR_INVALID_ARGUMENT, path, "not a serial port");
    }
    FdGuard guard{::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)};
    if (guard.fd < 0) {
        const int error = errno;
        failOpen(error == EBUSY ? KESTRIX_ERR_BUSY : KESTRIX_ERR_NOT_CONNECTED, path, std::strerror(error));
    }
    if (!::isatty(guard.fd)) {
        failOpen(KESTRIX_ERR_INVALID_ARGUMENT, path, "not a serial port");
    }
    // Another program (or another link of ours) holding the port makes it busy.
    if (::flock(guard.fd, LOCK_EX | LOCK_NB) != 0) {
        failOpen(KESTRIX_ERR_BUSY, path, "it is in use by another program");
    }
    ::ioctl(guard.fd, TIOCEXCL);

    termios settings{};
    if (::tcgetattr(guard.fd, &settings) != 0) {
        failOpen(KESTRIX_ERR_NOT_CONNECTED, path, std::strerror(errno));
    }
    ::cfmakeraw(&settings);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS | CSIZE);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    // With no byte waiting a read must fail (would block) rather than return 0, which reads as
    // the end of the stream.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    const Rate* standard = nullptr;
    for (const Rate& rate : kRates) {
        if (rate.baud == baud) {
            standard = &rate;
        }
    }
    if (standard != nullptr) {
        ::cfsetispeed(&settings, standard->constant);
        ::cfsetospeed(&settings, standard->constant);
    }
    if (::tcsetattr(guard.fd, TCSANOW, &settings) != 0) {
        failOpen(KESTRIX_ERR_NOT_CONNECTED, path, std::strerror(errno));
    }
    if (standard == nullptr && !setCustomBaud(guard.fd, baud)) {
        failOpen(KESTRIX_ERR_INVALID_ARGUMENT, path, "the port does not take " + std::to_string(baud) + " baud");
    }
    ::tcflush(guard.fd, TCIOFLUSH);
    return guard.release();
}

}  // namespace vantrel
