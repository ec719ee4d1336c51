/*
 * Checks which problem SerialDeviceCheckImpl names for a device path, with pseudo terminals and a
 * plain file in place of serial ports. The refusal cases need root to set up, yet must be
 * diagnosed without its rights, since root may open files and exclusive terminals that others may
 * not. They therefore go through diagnoseAsNobody().
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <thread>

#include "link/serial_device_check.h"

using namespace kestrix;

namespace {

// Diagnoses on a thread that runs as the user "nobody": on Linux credentials belong to each
// thread, so the process keeps its own.
SerialAccessProblem diagnoseAsNobody(const QString& path) {
    SerialAccessProblem problem = SerialAccessProblem::none;
    std::thread worker([&] {
        // The raw system calls change this thread alone, while the C library's own functions would
        // change the whole process. The group goes first, because after the user change the thread
        // may no longer switch groups.
        if (syscall(SYS_setresgid, 65534, 65534, 65534) != 0 ||
            syscall(SYS_setresuid, 65534, 65534, 65534) != 0) {
            ADD_FAILURE() << "cannot become nobody";
            return;
        }
        problem = SerialDeviceCheckImpl().diagnose(path);
    });
    // The worker writes problem by reference, so it must have ended before the value is read.
    worker.join();
    return problem;
}

// Owns both ends of a pseudo terminal and keeps them open for its lifetime, so the device path
// stays present. If openpty fails, path stays empty, which the tests assert on first.
struct Pty {
    int master = -1;
    int slave = -1;
    QString path;
    Pty() {
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = QString::fromLocal8Bit(name);
    }
    ~Pty() {
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
    }
};

}  // namespace

TEST(SerialDeviceCheckTest, AFreeDeviceOrAMissingOneHasNoProblemOfItsOwn) {
    Pty pty;
    ASSERT_FALSE(pty.path.isEmpty());
    EXPECT_EQ(SerialDeviceCheckImpl().diagnose(pty.path), SerialAccessProblem::none);
    EXPECT_EQ(SerialDeviceCheckImpl().diagnose(QStringLiteral("/dev/ttyNoSuchPort9")),
              SerialAccessProblem::none);
    EXPECT_EQ(SerialDeviceCheckImpl().diagnose(QString()), SerialAccessProblem::none);
}

TEST(SerialDeviceCheckTest, AUserWithoutAccessIsToldSo) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ttyFake"));
    // Mode 0600 leaves the file to its owner, root, so nobody can neither read nor write it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    // The folder was opened up to 0755 because QTemporaryDir makes it private; the refusal now
    // comes from the file itself.
    EXPECT_EQ(diagnoseAsNobody(path), SerialAccessProblem::noPermission);
}

TEST(SerialDeviceCheckTest, ADeviceHeldExclusivelyByAnotherProgramIsBusy) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    Pty pty;
    ASSERT_FALSE(pty.path.isEmpty());
    // Access for everyone rules out noPermission, so only the exclusive hold can cause a problem.
    ASSERT_EQ(::chmod(QFile::encodeName(pty.path).constData(), 0666), 0);
    // After TIOCEXCL further opens fail with EBUSY, except for a privileged process.
    ASSERT_EQ(::ioctl(pty.slave, TIOCEXCL), 0);
    EXPECT_EQ(diagnoseAsNobody(pty.path), SerialAccessProblem::busy);
}
