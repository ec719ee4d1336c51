#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include "ai/fake_ai_service.h"
#include "ai/task_runner.h"
#include "event_loop_turns.h"
#include "hostile_http_server.h"
#include "update/fetch_latest_release.h"
#include "update/update_downloader.h"

namespace kestrix {
namespace {

using nlohmann::json;

const QString kDigestOfNothing = QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

struct UpdateFeedTest : ::testing::Test {
    test::FakeAiService server;
    std::shared_ptr<UpdateRemoteDataSource> remote = std::make_shared<UpdateRemoteDataSource>(
        QUrl(server.base().toString() + QStringLiteral("/feed")));

    json feed(const QString& channel = QStringLiteral("stable")) const {
        return json{{"schema", 1},
                    {"channel", channel.toStdString()},
                    {"platform", "linux"},
                    {"latest",
                     {{"version", "1.3.0"},
                      {"build_number", 42},
                      {"download",
                       {{"url", (server.base().toString() + "/dl/kestrix.run").toStdString()},
                        {"sha256", kDigestOfNothing.toUpper().toStdString()},
                        {"size", 10}}},
                      {"notes", {{"zh-TW", "  "}, {"zh", " 修正 "}, {"en", "Fixes"}}}}}};
    }
    void serve(const json& document) { server.script({200, QByteArray::fromStdString(document.dump())}); }
    Result<std::optional<AppUpdateInfo>> check(bool beta = false) {
        return test::finish(fetchLatestRelease(*remote, beta));
    }
};

TEST_F(UpdateFeedTest, ReadsTheStableFeedFromTheLocalServer) {
    serve(feed());
    const auto result = check();
    ASSERT_TRUE(result.has_value()) << result.error().message.toStdString();
    ASSERT_TRUE(result->has_value());
    const AppUpdateInfo& info = **result;
    EXPECT_EQ(info.version, QStringLiteral("1.3.0"));
    EXPECT_EQ(info.sha256, kDigestOfNothing);
    EXPECT_EQ(info.notes, QStringLiteral("修正"));
    EXPECT_FALSE(info.isBeta());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE((server.requests()[0].path == "/feed/stable/linux.json"));
    EXPECT_EQ(server.requests()[0].header("cache-control"), QByteArray("no-cache"));
}

TEST_F(UpdateFeedTest, EachBrokenRuleHasItsMessage) {
    struct Case {
        std::function<void(json&)> edit;
        QString message;
    };
    const QString url = server.base().toString();
    const std::vector<Case> cases{
        {[](json& d) { d["schema"] = 2; }, "Invalid update feed: Unsupported feed schema 2"},
        {[](json& d) { d["schema"] = "1"; }, "Invalid update feed: Field \"schema\" missing or not int"},
        {[](json& d) { d["latest"]["download"]["url"] = "https://elsewhere.example/x.run"; },
         "Invalid update feed: Untrusted download url: https://elsewhere.example/x.run"},
        {[](json& d) { d["latest"]["download"]["url"] = "/dl/x.run"; },
         "Invalid update feed: Untrusted download url: /dl/x.run"},
        {[](json& d) { d["latest"]["download"]["sha256"] = kDigestOfNothing.left(63).toStdString(); },
         "Invalid update feed: sha256 is not 64 hex characters"},
        {[](json& d) { d["latest"]["download"]["size"] = 0; }, "Invalid update feed: Invalid installer size 0"},
        {[](json& d) { d["latest"]["min_supported_version"] = 5; },
         "Invalid update feed: Bad min_supported_version: 5"},
        {[](json& d) { d["latest"]["version"] = "18446744073709551616.0.0"; },
         "Invalid update feed: Field \"version\" is not a SemVer version: 18446744073709551616.0.0"},
        {[](json& d) { d["channel"] = "beta"; }, "Invalid update feed: Asked for stable/linux, got beta/linux"},
    };
    for (const Case& c : cases) {
        json document = feed();
        c.edit(document);
        serve(document);
        const auto result = check();
        ASSERT_FALSE(result.has_value()) << c.message.toStdString();
        EXPECT_EQ(result.error().message, c.message);
        EXPECT_EQ(result.error().detail, int(UpdateFailureKind::invalidManifest));
    }
    // Another port on the same host is accepted; a withdrawn release or none is no update.
    json otherPort = feed();
    otherPort["latest"]["download"]["url"] = "http://127.0.0.1:1/x.run";
    serve(otherPort);
    EXPECT_TRUE(check().value().has_value());
    json withdrawn = feed();
    withdrawn["latest"]["status"] = "withdrawn";
    withdrawn["latest"]["download"] = 3;
    serve(withdrawn);
    EXPECT_FALSE(check().value().has_value());
    server.script({404, "gone"});
    const auto missing = check();
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().message.startsWith("Update feed unreachable: Feed request returned 404"));
    EXPECT_EQ(missing.error().detail, int(UpdateFailureKind::network));
    server.script({200, "[1]"});
    EXPECT_EQ(check().error().message, QStringLiteral("Invalid update feed: Feed is not a JSON object"));
}

TEST_F(UpdateFeedTest, AHostileFeedIsRefusedWithoutGrowingOrCrashing) {
    // Nested far past what the reader's recursion survives: refused before any tree is built.
    server.script({200, QByteArray(30'000, '[') + QByteArray(30'000, ']')});
    EXPECT_EQ(check().error().message, QStringLiteral("Invalid update feed: JSON nested deeper than 64 levels"));
    // A value quoted in a message is cut short.
    json longChannel = feed();
    longChannel["channel"] = std::string(50'000, 'b');
    serve(longChannel);
    const auto cut = check();
    ASSERT_FALSE(cut.has_value());
    EXPECT_LT(cut.error().message.size(), 300);

    // An endless body, announced as a terabyte or not announced at all, is stopped at 64 KiB.
    for (const QByteArray& head : {test::HostileHttpServer::headFor(200, 1099511627776),
                                   QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")}) {
        test::HostileHttpServer hostile({head, true});
        UpdateRemoteDataSource endless(QUrl(hostile.base().toString() + QStringLiteral("/feed")));
        const auto result = test::finish(fetchLatestRelease(endless, false));
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message, QStringLiteral("Invalid update feed: Feed is larger than 65536 bytes"));
        EXPECT_LT(hostile.streamed(), 64 * 1024 * 1024);
    }
    // A body cut short by the connection is a network failure, not a bad feed.
    test::HostileHttpServer dropping({test::HostileHttpServer::headFor(200, 1000) + R"({"schema":1,"chan)"});
    UpdateRemoteDataSource cutRemote(QUrl(dropping.base().toString() + QStringLiteral("/feed")));
    const auto result = test::finish(fetchLatestRelease(cutRemote, false));
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().message.startsWith(QStringLiteral("Update feed unreachable: ")))
        << result.error().message.toStdString();
    EXPECT_EQ(result.error().detail, int(UpdateFailureKind::network));
}

TEST_F(UpdateFeedTest, ABetaBuildGetsTheHigherOfBothChannels) {
    json stable = feed();
    json beta = feed(QStringLiteral("beta"));
    beta["latest"]["version"] = "1.4.0-beta.1";
    serve(stable);
    serve(beta);
    const auto result = check(true);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ((*result)->version, QStringLiteral("1.4.0-beta.1"));
    EXPECT_TRUE((*result)->isBeta());
}

struct UpdateDownloadTest : UpdateFeedTest {
    QTemporaryDir root;
    UpdateDownloader downloader{remote, root.filePath(QStringLiteral("norvale_kestrix_update-XXXXXX"))};

    AppUpdateInfo release(const QByteArray& body) const {
        AppUpdateInfo info;
        info.version = QStringLiteral("1.3.0");
        info.downloadUrl = server.base().toString() + QStringLiteral("/dl/kestrix.run");
        info.sha256 = QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
        info.size = body.size();
        return info;
    }
    Result<QString> run(const AppUpdateInfo& info, std::vector<qint64>* seen = nullptr) {
        return test::finish(downloader.download(
            info, [seen](qint64 received, qint64) { if (seen) seen->push_back(received); },
            std::make_shared<DownloadCancel>()));
    }
    QStringList leftOvers() {
        const Result<QString> folder = downloader.downloadDirectory();
        return QDir(*folder).entryList(QDir::Files);
    }
};

TEST_F(UpdateDownloadTest, AVerifiedInstallerLandsInAPrivateFolderAndIsReused) {
    const QByteArray body(200000, 'k');
    server.script({200, body});
    std::vector<qint64> seen;
    const Result<QString> path = run(release(body), &seen);
    ASSERT_TRUE(path.has_value()) << path.error().message.toStdString();
    EXPECT_TRUE(path->endsWith("/kestrix_app_setup_1.3.0.run"));
    EXPECT_EQ(seen.back(), body.size());
    EXPECT_EQ(leftOvers(), QStringList{"kestrix_app_setup_1.3.0.run"});
    const QFileInfo folder(QFileInfo(*path).path());
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther |
                                      QFile::ExeGroup | QFile::ExeOther),
              QFile::Permissions());
    EXPECT_TRUE(folder.fileName().startsWith("norvale_kestrix_update-"));
    // Again: no request, the same file.
    const Result<QString> again = run(release(body));
    EXPECT_EQ(again, path);
    EXPECT_EQ(server.requests().size(), 1);
}

// A large installer already on disk is checked on a worker: the event loop keeps turning while
// its digest is read.
TEST_F(UpdateDownloadTest, TheDigestOfALargeInstallerIsReadOffTheEventLoop) {
    const qint64 size = 64 * 1048576;
    const QString folder = *downloader.downloadDirectory();
    QFile installer(QDir(folder).filePath(installerFileName("1.3.0")));
    ASSERT_TRUE(installer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(installer.resize(size));  // zeros, without writing them
    installer.close();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QByteArray block(1048576, '\0');
    for (int i = 0; i < 64; ++i) hash.addData(block);
    AppUpdateInfo info = release({});
    info.size = size;
    info.sha256 = QString::fromLatin1(hash.result().toHex());

    test::EventLoopTurns loop;
    const Result<QString> path = run(info);
    ASSERT_TRUE(path.has_value()) << path.error().message.toStdString();
    EXPECT_EQ(server.requests().size(), 0);
    // Roughly one turn per millisecond while the digest was read, none if it held the loop.
    EXPECT_GT(loop.turns(), loop.elapsedMs() / 4) << loop.turns() << " turns in " << loop.elapsedMs() << " ms";
}

// The private folder lives as long as its downloader, unless its installer was handed over.
TEST_F(UpdateDownloadTest, TheFolderGoesWithItsDownloaderUnlessHandedOver) {
    const QByteArray body(1000, 'k');
    for (const bool handedOver : {false, true}) {
        server.script({200, body});
        QString folder;
        {
            UpdateDownloader own(remote, root.filePath(QStringLiteral("norvale_kestrix_update-XXXXXX")));
            const Result<QString> path = test::finish(
                own.download(release(body), [](qint64, qint64) {}, std::make_shared<DownloadCancel>()));
            ASSERT_TRUE(path.has_value());
            folder = QFileInfo(*path).path();
            if (handedOver) own.keepFolder();
        }
        EXPECT_EQ(QFileInfo::exists(folder), handedOver);
    }
}

TEST_F(UpdateDownloadTest, AShortLongOrWrongBodyLeavesNothingBehind) {
    const QByteArray body(1000, 'k');
    struct Case {
        QByteArray served;
        QString message;
        UpdateFailureKind kind;
    };
    const std::vector<Case> cases{
        {body.left(999), "Downloaded installer does not match manifest size/sha256", UpdateFailureKind::integrity},
        {QByteArray(1000, 'x'), "Downloaded installer does not match manifest size/sha256",
         UpdateFailureKind::integrity},
        {body + "extra", "Download failed: Download exceeds the announced size of 1000 bytes",
         UpdateFailureKind::network},
    };
    for (const Case& c : cases) {
        server.script({200, c.served});
        const Result<QString> path = run(release(body));
        ASSERT_FALSE(path.has_value());
        EXPECT_EQ(path.error().message, c.message);
        EXPECT_EQ(path.error().detail, int(c.kind));
        EXPECT_TRUE(leftOvers().isEmpty()) << leftOvers().join(",").toStdString();
    }
    server.script({404, "gone"});
    const Result<QString> missing = run(release(body));
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().message.startsWith("Download failed: Download returned 404"));
    EXPECT_TRUE(leftOvers().isEmpty());
}

}  // namespace
}  // namespace kestrix
