#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "ai/fake_ai_service.h"
#include "ai/task_runner.h"
#include "core/preferences.h"
#include "update/update_bloc.h"

namespace kestrix {
namespace {

// The whole path against a local feed server: check, download, verify, hand-off to a dummy
// installer, and the dummy program started again.
TEST(UpdatePath, FromTheFeedToTheRestartedProgram) {
    QTemporaryDir root;
    test::FakeAiService server;
    const QByteArray installer = "echo installed \"$@\" > \"" + root.filePath("installed").toUtf8() + "\"\n";
    const QString app = root.filePath("app.sh");
    {
        QFile file(app);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho restarted > \"" + root.filePath("restarted").toUtf8() + "\"\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex());
    const nlohmann::json feed{
        {"schema", 1},
        {"channel", "stable"},
        {"platform", "linux"},
        {"latest",
         {{"version", "1.3.0"},
          {"build_number", 7},
          {"download",
           {{"url", (server.base().toString() + "/dl/setup.run").toStdString()},
            {"sha256", digest.toStdString()},
            {"size", installer.size()}}}}}};
    server.script({200, QByteArray::fromStdString(feed.dump())});
    server.script({200, installer});

    QProcess running;
    running.start("sleep", {"0.3"});
    ASSERT_TRUE(running.waitForStarted());
    const QString preferences = root.filePath("preferences.ini");
    auto remote = std::make_shared<UpdateRemoteDataSource>(QUrl(server.base().toString() + "/feed"));
    auto repository = std::make_shared<UpdateRepository>(
        remote, std::make_shared<UpdateDownloader>(remote, root.filePath("norvale_kestrix_update-XXXXXX")),
        std::make_shared<InstallerHandoff>(app, running.processId()), preferences);
    auto bloc = std::make_shared<UpdateBloc>(repository, "1.2.0");

    bloc->add(UpdateCheckRequested{true});
    ASSERT_TRUE(test::pumpUntil([&] { return bloc->state().status == UpdateStatus::available; }));
    bloc->add(UpdateAccepted{});
    ASSERT_TRUE(test::pumpUntil([&] { return bloc->state().status == UpdateStatus::installing; }))
        << (bloc->state().failure ? bloc->state().failure->message.toStdString() : "");
    EXPECT_EQ(Preferences(preferences).getString("update_attempted_version"), QStringLiteral("1.3.0"));
    running.waitForFinished();
    ASSERT_TRUE(test::pumpUntil([&] { return QFile::exists(root.filePath("restarted")); }));
    QFile installed(root.filePath("installed"));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    EXPECT_EQ(installed.readAll(), "installed --silent\n");
}

}  // namespace
}  // namespace kestrix
