#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "ai/fake_ai_service.h"
#include "ai/task_runner.h"
#include "core/preferences.h"
#include "update/update_bloc.h"

namespace kestrix {
namespace {

// A stable feed offering release 1.3.0 with this installer.
QByteArray feedOffering(const QString& url, const QString& sha256, qint64 size) {
    const nlohmann::json feed{
        {"schema", 1},
        {"channel", "stable"},
        {"platform", "linux"},
        {"latest",
         {{"version", "1.3.0"},
          {"build_number", 7},
          {"download", {{"url", url.toStdString()}, {"sha256", sha256.toStdString()}, {"size", size}}}}}};
    return QByteArray::fromStdString(feed.dump());
}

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
    server.script({200, feedOffering(server.base().toString() + "/dl/setup.run", digest, installer.size())});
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

// Answers the odd requests with their headers and the first `sent` bytes of a `size`-byte body
// and then says nothing more; the even ones get no answer at all.
class SilentServer : public QObject {
  public:
    SilentServer(qint64 size, qint64 sent) {
        connect(&_server, &QTcpServer::newConnection, this, [this, size, sent] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, size, sent] {
                    if (!socket->readAll().contains("\r\n\r\n")) return;
                    if (++requests % 2 == 0) return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(size) + "\r\n\r\n" +
                                  QByteArray(sent, 'k'));
                });
            }
        });
        _server.listen(QHostAddress::LocalHost, 0);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/dl/setup.run").arg(_server.serverPort()); }
    int requests = 0;

  private:
    QTcpServer _server;
};

// A cancel while the server is silent ends the transfer at once, the partial file goes, the
// acceptance ends without a word, and the next "立即更新" starts a new download.
TEST(UpdatePath, ACancelOnASilentServerEndsAtOnceAndANewAcceptIsHeard) {
    QTemporaryDir root;
    test::FakeAiService feedServer;
    const qint64 size = 10 * 1048576;
    SilentServer silent(size, 4096);
    feedServer.script({200, feedOffering(silent.url(), QString(64, u'a'), size)});
    auto remote = std::make_shared<UpdateRemoteDataSource>(QUrl(feedServer.base().toString() + "/feed"));
    auto downloader = std::make_shared<UpdateDownloader>(remote, root.filePath("norvale_kestrix_update-XXXXXX"));
    auto repository = std::make_shared<UpdateRepository>(
        remote, downloader, std::make_shared<InstallerHandoff>(root.filePath("app.sh"), 1),
        root.filePath("preferences.ini"));
    auto bloc = std::make_shared<UpdateBloc>(repository, "1.2.0");
    std::vector<UpdateState> seen;
    Subscription sub = bloc->stream().listen([&seen](const UpdateState& s) { seen.push_back(s); });
    const QDir folder(*downloader->downloadDirectory());
    const QString partial = folder.filePath("kestrix_app_setup_1.3.0.run.part");

    bloc->add(UpdateCheckRequested{true});
    ASSERT_TRUE(test::pumpUntil([&] { return bloc->state().status == UpdateStatus::available; }));
    bloc->add(UpdateAccepted{});
    ASSERT_TRUE(test::pumpUntil([&] { return bloc->state().received == 4096 && QFile::exists(partial); }))
        << int(bloc->state().status) << " " << bloc->state().received
        << (bloc->state().failure ? bloc->state().failure->message.toStdString() : "");

    seen.clear();
    QElapsedTimer took;
    took.start();
    bloc->add(UpdateDownloadCancelled{});
    ASSERT_TRUE(test::pumpUntil([&] { return bloc->state().status == UpdateStatus::available; }));
    EXPECT_LT(took.elapsed(), 1000);
    // The offer is back only once the partial file is gone.
    EXPECT_FALSE(QFile::exists(partial));
    EXPECT_TRUE(folder.entryList(QDir::Files).isEmpty());
    test::pumpFor(50);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].total, 0);
    EXPECT_FALSE(seen[0].attemptFailed);

    // Again, and the server does not even answer: the cancel still ends it at once.
    bloc->add(UpdateAccepted{});
    ASSERT_TRUE(test::pumpUntil([&] { return silent.requests == 2; }));
    EXPECT_EQ(bloc->state().status, UpdateStatus::downloading);
    took.restart();
    bloc->add(UpdateDownloadCancelled{});
    ASSERT_TRUE(test::pumpUntil([&] { return bloc->state().status == UpdateStatus::available; }));
    EXPECT_LT(took.elapsed(), 1000);

    // Closing the holder mid-download ends the transfer and removes the partial file too.
    bloc->add(UpdateAccepted{});
    ASSERT_TRUE(test::pumpUntil([&] { return silent.requests == 3 && QFile::exists(partial); }));
    bloc->close();
    EXPECT_TRUE(test::pumpUntil([&] { return !QFile::exists(partial); }));
}

}  // namespace
}  // namespace kestrix
