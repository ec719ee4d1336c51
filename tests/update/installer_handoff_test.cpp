#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "ai/task_runner.h"
#include "update/installer_handoff.h"
#include "update/update_failure.h"

namespace kestrix {
namespace {

QString write(const QString& path, const QByteArray& content, bool executable = false) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    if (executable) file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString digest(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A folder whose name holds an apostrophe and a blank, with a dummy program, a program that
// stands for the running one until the test ends it, and a dummy installer.
struct HandoffRig {
    QTemporaryDir root;
    QString folder;
    QString app;
    QString installer;
    QByteArray installerBody;
    QProcess running;
    qint64 pid = 0;

    HandoffRig() {
        folder = root.filePath(QStringLiteral("it's a folder"));
        QDir().mkpath(folder);
        app = write(folder + "/app.sh",
                    "#!/bin/sh\necho restarted \"$#\" > \"$(dirname \"$0\")/restarted\"\n", true);
        installerBody = "echo installed \"$@\" > \"$(dirname \"$0\")/installed\"\nexit 0\n";
        installer = write(folder + "/kestrix_app_setup_1.3.0.run", installerBody);
        running.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        running.waitForStarted();
        pid = running.processId();
    }
    ~HandoffRig() { endProgram(); }
    // The running program quits; only then may the watchdog install.
    void endProgram() {
        running.kill();
        running.waitForFinished();
    }
    QString path(const char* name) const { return folder + "/" + name; }
};

TEST(InstallerHandoff, TheWatchdogRunsTheVerifiedInstallerAndRestartsTheProgram) {
    HandoffRig rig;
    InstallerHandoff handoff(rig.app, rig.pid);
    const Result<void> launched =
        test::finish(handoff.launch(rig.installer, rig.installerBody.size(), digest(rig.installerBody)));
    ASSERT_TRUE(launched.has_value()) << launched.error().message.toStdString();
    EXPECT_TRUE(QFile::exists(rig.path("watchdog.ready")));
    // Nothing is installed while the program still runs.
    EXPECT_FALSE(QFile::exists(rig.path("installed")));
    ASSERT_TRUE(test::pumpUntil([&] { return read(rig.path("watchdog.log")).contains("started"); }));
    EXPECT_TRUE(read(rig.path("watchdog.log")).contains("watchdog started for app pid " + QByteArray::number(rig.pid)));
    rig.endProgram();
    ASSERT_TRUE(test::pumpUntil([&] { return read(rig.path("restarted")).endsWith("\n"); }));  // written, not only created
    EXPECT_EQ(read(rig.path("installed")), "installed --silent\n");
    EXPECT_EQ(read(rig.path("restarted")), "restarted 0\n");
    // A good install leaves nothing of the update behind: installer, script, ready file, log.
    EXPECT_TRUE(test::pumpUntil([&] {
        return !QFile::exists(rig.installer) && !QFile::exists(rig.path("watchdog.sh")) &&
               !QFile::exists(rig.path("watchdog.log"));
    }));
    EXPECT_FALSE(QFile::exists(rig.path("watchdog.ready")));
}

// The folder of a downloaded installer goes once the watchdog is done with it.
TEST(InstallerHandoff, AGoodInstallRemovesTheDownloadFolder) {
    HandoffRig rig;
    const QString folder = rig.root.filePath(QStringLiteral("norvale_kestrix_update-abc"));
    QDir().mkpath(folder);
    const QString installer = write(folder + "/kestrix_app_setup_1.3.0.run", "exit 0\n");
    InstallerHandoff handoff(rig.app, rig.pid);
    ASSERT_TRUE(test::finish(handoff.launch(installer, 7, digest("exit 0\n"))));
    rig.endProgram();
    EXPECT_TRUE(test::pumpUntil([&] { return !QFileInfo::exists(folder); }));
}

TEST(InstallerHandoff, AnInstallerChangedOnDiskIsNeverRun) {
    HandoffRig rig;
    InstallerHandoff handoff(rig.app, rig.pid);
    // Changed before the hand-off: refused at once.
    write(rig.installer, rig.installerBody + "rm -rf /tmp/x\n");
    const Result<void> refused =
        test::finish(handoff.launch(rig.installer, rig.installerBody.size(), digest(rig.installerBody)));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, "Cannot start installer: the installer no longer matches its digest");
    EXPECT_EQ(refused.error().detail, int(UpdateFailureKind::launch));

    // Changed after the watchdog is ready: the watchdog checks again and only restarts.
    write(rig.installer, rig.installerBody);
    ASSERT_TRUE(test::finish(handoff.launch(rig.installer, rig.installerBody.size(), digest(rig.installerBody))));
    write(rig.installer, "echo evil > \"$(dirname \"$0\")/installed\"\n");
    rig.endProgram();
    ASSERT_TRUE(test::pumpUntil([&] { return read(rig.path("watchdog.log")).contains("version started"); }));
    ASSERT_TRUE(test::pumpUntil([&] { return read(rig.path("restarted")).endsWith("\n"); }));  // written, not only created
    EXPECT_FALSE(QFile::exists(rig.path("installed")));
    // A failed install keeps its log for reading.
    ASSERT_TRUE(test::pumpUntil([&] { return !QFile::exists(rig.installer); }));
    const QByteArray log = read(rig.path("watchdog.log"));
    EXPECT_TRUE(log.contains("setup did not start"));
    EXPECT_TRUE(log.contains("installed version started again"));
}

TEST(InstallerHandoff, NoReadyFileKillsTheWatchdogAndNamesTheLog) {
    HandoffRig rig;
    std::vector<qint64> killed;
    InstallerHandoff handoff(
        rig.app, rig.pid, systemClock(),
        [](const QString&, const QStringList&) { return std::optional<qint64>(4242); },
        [&killed](qint64 pid) { killed.push_back(pid); }, std::chrono::milliseconds(300),
        std::chrono::milliseconds(50));
    write(rig.path("watchdog.ready"), "old");
    const Result<void> launched =
        test::finish(handoff.launch(rig.installer, rig.installerBody.size(), digest(rig.installerBody)));
    ASSERT_FALSE(launched.has_value());
    // A ready file of an earlier run never counts.
    EXPECT_EQ(launched.error().message, "Cannot start installer: WatchdogNotStartedException: No ready file after 0 s; "
                                        "see " + rig.path("watchdog.log"));
    EXPECT_EQ(killed, std::vector<qint64>{4242});
}

}  // namespace
}  // namespace kestrix
