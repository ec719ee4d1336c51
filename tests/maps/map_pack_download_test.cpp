/*
 * Runs the street map download over real loopback sockets into a temporary folder: manifest, pack
 * transfer, partial file, digest check and the opening of the finished pack. PackServer answers
 * the requests and can cut or silence the body, while DownloadRig wires the remote source to the
 * repository and collects the progress items. The server lives in the test's own thread, so it
 * answers only while the test spins the event loop. The later tests feed manifests straight to the
 * parser and put BasemapBloc on top of the same repository.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "core/fake_clock.h"
#include "maps/basemap_bloc.h"
#include "maps/basemap_repository_impl.h"
#include "maps/basemap_texts.h"
#include "maps/map_pack_failure_kind.h"
#include "maps/map_pack_remote_data_source.h"
#include "maps/pmtiles_vector_tile_archive.h"
#include "hostile_http_server.h"
#include "pmtiles_test_writer.h"
#include "test_tile_server.h"

namespace kestrix {
namespace {

// A map-pack server on a free loopback port: the manifest and the pack, with range requests,
// and a switch that cuts the pack off half-way.
class PackServer : public QObject {
  public:
    // The digest is taken from the pack here, but `manifestSize` stays 0 until the test sets it,
    // and the manifest parser refuses a size of 0. Set it before the first download.
    explicit PackServer(QByteArray pack) : pack(std::move(pack)) {
        // `this->` is needed: the plain name is the constructor's parameter, which has already
        // been moved from, and its hash would not be that of the served pack.
        sha = QString::fromLatin1(QCryptographicHash::hash(this->pack, QCryptographicHash::Sha256).toHex());
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied until it returns null.
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // Port 0 lets the system choose a free one; host() reads the chosen port back.
        _server.listen(QHostAddress::LocalHost, 0);
    }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(_server.serverPort()); }
    // The size comes from `manifestSize` and the digest from `sha`, not from the pack itself, so a
    // test can announce values that do not fit. The digest goes out in upper case, so a finished
    // download also shows that its case does not matter.
    QByteArray manifest() const {
        return R"({"file": "taiwan_osm.pmtiles", "size": )" + QByteArray::number(manifestSize) +
               R"(, "sha256": ")" + sha.toUpper().toLatin1() + R"("})";
    }

    QByteArray pack;
    QString sha;
    qint64 manifestSize = 0;
    qint64 cutAfter = -1;  // bytes of the body sent before the connection drops
    bool stall = false;    // after cutAfter bytes the connection stays open and silent
    // The head of each request in order of arrival: for a first run the front is the manifest
    // request, and after a run that got as far as the pack the back is the pack request.
    std::vector<QByteArray> heads;

  private:
    // Answers one request per connection. A head may arrive in pieces, so the bytes are gathered
    // per socket and nothing is sent until the blank line that ends the head is there.
    void onReadable(QTcpSocket* socket) {
        QByteArray& pending = _buffers[socket];
        pending += socket->readAll();
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QByteArray head = pending.left(end);
        pending.clear();
        heads.push_back(head);
        // "GET /map-packs/taiwan_osm.json HTTP/1.1" splits into three words, of which the second
        // is the path. value() returns an empty array for a missing word, so a malformed request
        // ends in the 404 branch.
        const QByteArray target = head.split('\n').value(0).split(' ').value(1);
        QByteArray status = "200 OK";
        QByteArray body;
        QByteArray extra;
        if (target == "/map-packs/taiwan_osm.json") {
            body = manifest();
        } else if (target == "/map-packs/taiwan_osm.pmtiles") {
            qint64 from = 0;
            for (const QByteArray& line : head.split('\n')) {
                // The prefix is 13 characters long: "Range: bytes=1000-" leaves "1000-", and the
                // part before the dash gives 1000. Without such a line `from` stays 0 and the
                // whole pack is sent.
                if (line.toLower().startsWith("range: bytes=")) from = line.mid(13).split('-').value(0).trimmed().toLongLong();
            }
            // An offset equal to the size is already past the last byte, so there is nothing to
            // send for it.
            if (from >= pack.size()) {
                status = "416 Range Not Satisfiable";
            } else {
                body = pack.mid(from);
                if (from > 0) {
                    status = "206 Partial Content";
                    // The end position is inclusive, hence the - 1: a pack of 5000 bytes asked for
                    // from 1000 on gives "bytes 1000-4999/5000".
                    extra = "Content-Range: bytes " + QByteArray::number(from) + "-" +
                            QByteArray::number(pack.size() - 1) + "/" + QByteArray::number(pack.size()) + "\r\n";
                }
            }
        } else {
            status = "404 Not Found";
        }
        // The length is that of the full body even when the body is cut below, which lets the
        // client tell a short transfer from a complete one.
        socket->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" +
                      extra + "Connection: close\r\n\r\n");
        // A body no longer than `cutAfter` goes out whole. That is how the short manifest gets
        // through while the pack behind it is cut.
        if (cutAfter >= 0 && body.size() > cutAfter) {
            socket->write(body.left(cutAfter));
            // abort() throws away whatever is still in the socket's write buffer, so the bytes are
            // pushed out first; otherwise the client might receive none of them.
            socket->flush();
            if (!stall) socket->abort();
            return;
        }
        socket->write(body);
        // Unlike abort(), this closes only after the pending bytes are written.
        socket->disconnectFromHost();
    }

    QTcpServer _server;
    QHash<QTcpSocket*, QByteArray> _buffers;
};

std::string str(const QString& text) { return text.toStdString(); }

// The members are initialised in the order they are declared, and each path is built from the one
// above it, so `dir` must stay first. It is then also destroyed last, after the repository that
// works in it. Calling run() again on the same rig finds the partial file of the run before.
struct DownloadRig {
    QTemporaryDir dir;
    // Neither folder level exists yet, so the download has to create them.
    QString folder = dir.filePath(QStringLiteral("installed/map_packs"));
    QString target = folder + QStringLiteral("/taiwan_osm.pmtiles");
    QString part = target + QStringLiteral(".part");
    std::shared_ptr<MapPackRemoteDataSource> remote;
    std::shared_ptr<BasemapRepositoryImpl> repository;

    explicit DownloadRig(const QString& host, Clock& clock = systemClock()) {
        remote = std::make_shared<MapPackRemoteDataSource>(MapPackRemoteDataSource::manifestUriFor(host), clock);
        repository = std::make_shared<BasemapRepositoryImpl>(
            std::make_shared<BasemapLocalDataSource>(dir.filePath(QStringLiteral("prefs.ini")), folder,
                                                     dir.filePath(QStringLiteral("shipped"))),
            remote);
    }

    // Runs one download to its end; returns every item.
    std::vector<MapPackDownloadProgress> run() {
        std::vector<MapPackDownloadProgress> items;
        bool done = false;
        // The callbacks write to the locals above by reference. The subscription is declared after
        // them and so ends before they do.
        Subscription subscription = repository->downloadStreetMap().listen(
            [&](const MapPackDownloadProgress& item) { items.push_back(item); }, {}, [&] { done = true; });
        // After ten seconds the items received so far are returned anyway; the callers look at the
        // last item to tell how the run ended.
        test::spinUntil([&] { return done; }, std::chrono::seconds(10));
        return items;
    }
};

// Builds 3000 tiles in 60 columns and 50 rows at zoom 12, no coordinate twice and each with its
// own text. For i = 61 that is column 3401, row 1751 and "tile 483059". The pack has to be large
// enough to be cut part-way.
QByteArray fixturePack() {
    test::PmTilesTestWriter writer;
    for (int i = 0; i < 3000; ++i) writer.add(12, 3400 + i % 60, 1750 + i / 60, "tile " + std::to_string(i * 7919));
    const std::string bytes = writer.build();
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

TEST(MapPackDownload, AnInterruptedTransferResumesWithARangeAndThePackOpens) {
    PackServer server(fixturePack());
    server.manifestSize = server.pack.size();
    server.cutAfter = server.pack.size() / 3;
    DownloadRig rig(server.host());

    std::vector<MapPackDownloadProgress> first = rig.run();
    ASSERT_FALSE(first.empty());
    // A failed transfer arrives as the last ordinary item of the stream; the rig passes no error
    // handler.
    const auto* failed = std::get_if<MapPackDownloadFailed>(&first.back());
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->failure.detailAs<MapPackFailureKind>(), MapPackFailureKind::downloadFailed);
    EXPECT_TRUE(failed->failure.message.startsWith(QStringLiteral("離線街道圖下載失敗："))) << str(failed->failure.message);
    ASSERT_TRUE(QFile::exists(rig.part));
    // How much arrives before the connection drops is up to the sockets, so the size is read from
    // the file and only bounded here. The second run is then measured against it.
    const qint64 have = QFileInfo(rig.part).size();
    EXPECT_GT(have, 0);
    EXPECT_LT(have, server.pack.size());
    EXPECT_FALSE(QFile::exists(rig.target));
    EXPECT_TRUE(server.heads.front().contains("Cache-Control: no-cache"));

    // The rig and its partial file stay, so this run has something to continue from.
    server.cutAfter = -1;
    std::vector<MapPackDownloadProgress> second = rig.run();
    ASSERT_FALSE(second.empty());
    EXPECT_TRUE(std::holds_alternative<MapPackDownloadFinished>(second.back()));
    EXPECT_TRUE(server.heads.back().toLower().contains("range: bytes=" + QByteArray::number(have) + "-"));
    // The first item already counts the bytes on disk: progress goes on from `have` and does not
    // jump back to 0.
    EXPECT_EQ(std::get<MapPackDownloadRunning>(second.front()), (MapPackDownloadRunning{have, server.pack.size()}));
    EXPECT_EQ(std::get<MapPackDownloadRunning>(second[second.size() - 2]),
              (MapPackDownloadRunning{server.pack.size(), server.pack.size()}));
    EXPECT_FALSE(QFile::exists(rig.part));
    QFile pack(rig.target);
    ASSERT_TRUE(pack.open(QIODevice::ReadOnly));
    // A byte-for-byte comparison would show a gap or an overlap where the two transfers meet.
    EXPECT_EQ(pack.readAll(), server.pack);

    // The first tile written by fixturePack(): i = 0 gives column 3400, row 1750 and the text
    // "tile 0".
    EXPECT_EQ(PmTilesVectorTileArchive::open(rig.target)->tile(12, 3400, 1750), QByteArray("tile 0"));
}

TEST(MapPackDownload, ATransferSilentForThirtySecondsFailsAndTheNextResumes) {
    PackServer server(fixturePack());
    server.manifestSize = server.pack.size();
    server.cutAfter = 1000;
    server.stall = true;
    // The bytes travel over real sockets while the silence is measured on this clock, so thirty
    // seconds pass without waiting.
    FakeClock clock;
    DownloadRig rig(server.host(), clock);
    std::vector<MapPackDownloadProgress> items;
    bool done = false;
    Subscription subscription = rig.repository->downloadStreetMap().listen(
        [&](const MapPackDownloadProgress& item) { items.push_back(item); }, {}, [&] { done = true; });
    // All 1000 bytes must have been reported before the clock moves. Data arriving after the
    // advance would make the length of the silence uncertain.
    ASSERT_TRUE(test::spinUntil([&] {
        return !items.empty() && std::holds_alternative<MapPackDownloadRunning>(items.back()) &&
               std::get<MapPackDownloadRunning>(items.back()).received == 1000;
    }));
    clock.advance(std::chrono::seconds(29));
    // Gives a timeout that fired too early the chance to reach the stream before `done` is
    // checked.
    test::spinFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(done);
    // 29 + 2 = 31 seconds of silence, just past the limit of 30.
    clock.advance(std::chrono::seconds(2));
    ASSERT_TRUE(test::spinUntil([&] { return done; }));
    const auto& failed = std::get<MapPackDownloadFailed>(items.back());
    EXPECT_TRUE(failed.failure.message.startsWith(QStringLiteral("離線街道圖下載失敗：Map pack download stalled for 30 s")))
        << str(failed.failure.message);
    // A stalled transfer keeps what it received, and the next run asks for the rest from byte
    // 1000.
    EXPECT_EQ(QFileInfo(rig.part).size(), 1000);

    server.cutAfter = -1;
    std::vector<MapPackDownloadProgress> second = rig.run();
    ASSERT_FALSE(second.empty());
    EXPECT_TRUE(std::holds_alternative<MapPackDownloadFinished>(second.back()));
    EXPECT_TRUE(server.heads.back().toLower().contains("range: bytes=1000-"));
}

TEST(MapPackDownload, AWrongDigestOrAnOversizeTransferLeavesNoPartialFile) {
    for (const bool oversize : {false, true}) {
        PackServer server(fixturePack());
        // Half the true size makes the transfer run past what was announced, while the digest
        // stays right, so that case fails on its size alone.
        server.manifestSize = oversize ? server.pack.size() / 2 : server.pack.size();
        // 64 hex digits are well formed and pass the manifest check; the mismatch shows only when
        // the received pack is hashed.
        if (!oversize) server.sha = QString(64, QLatin1Char('a'));
        DownloadRig rig(server.host());
        std::vector<MapPackDownloadProgress> items = rig.run();
        ASSERT_FALSE(items.empty());
        const auto* failed = std::get_if<MapPackDownloadFailed>(&items.back());
        ASSERT_TRUE(failed) << oversize;
        EXPECT_EQ(failed->failure.message, QStringLiteral("下載的離線街道圖大小或檢查碼不符"));
        EXPECT_EQ(failed->failure.detailAs<MapPackFailureKind>(), MapPackFailureKind::downloadCorrupt);
        EXPECT_EQ(failed->failure.path, rig.target);
        // An interrupted download keeps its part, a corrupt one must not: the next run would
        // continue from the wrong bytes and fail again.
        EXPECT_FALSE(QFile::exists(rig.part));
        EXPECT_FALSE(QFile::exists(rig.target));
    }
}

TEST(MapPackDownload, ManifestRulesAndAnUnconfiguredServer) {
    const QUrl base(QStringLiteral("http://packs.example.com/map-packs/taiwan_osm.json"));
    const QByteArray digest(64, 'A');
    // A relative name is resolved against the manifest's own address, unknown keys are ignored,
    // and the digest is stored in lower case.
    const MapPackManifest good = MapPackManifest::fromJson(
        R"({"file": "taiwan_osm.pmtiles", "size": 12, "sha256": ")" + digest + R"(", "other": 1})", base);
    EXPECT_EQ(good.uri.toString(), QStringLiteral("http://packs.example.com/map-packs/taiwan_osm.pmtiles"));
    EXPECT_EQ(good.sha256, QString(64, QLatin1Char('a')));
    // An absolute address replaces the base entirely, so the pack may lie on another host.
    EXPECT_EQ(MapPackManifest::fromJson(R"({"file": "https://cdn.example.org/p.pmtiles", "size": 1, "sha256": ")" +
                                            digest + R"("})",
                                        base)
                  .uri.toString(),
              QStringLiteral("https://cdn.example.org/p.pmtiles"));
    struct Case { QByteArray json; std::string error; };
    for (const Case& c : std::vector<Case>{
             {"[1]", "Map pack manifest is not a JSON object"},
             {R"({"size": 1})", "Map pack manifest has no \"file\""},
             {R"({"file": "a", "size": "123", "sha256": ")" + digest + "\"}", "Map pack manifest has no valid \"size\""},
             {R"({"file": "a", "size": 0, "sha256": ")" + digest + "\"}", "Map pack manifest has no valid \"size\""},
             {R"({"file": "a", "size": 1.5, "sha256": ")" + digest + "\"}", "Map pack manifest has no valid \"size\""},
             {R"({"file": "a", "size": 1e15, "sha256": ")" + digest + "\"}", "Map pack manifest has no valid \"size\""},
             // Whole numbers written as reals are reals, not the integer the format asks for.
             {R"({"file": "a", "size": 1000.0, "sha256": ")" + digest + "\"}", "Map pack manifest has no valid \"size\""},
             {R"({"file": "a", "size": 1e3, "sha256": ")" + digest + "\"}", "Map pack manifest has no valid \"size\""},
             {R"({"file": "a", "size": -5, "sha256": ")" + digest + "\"}", "Map pack manifest has no valid \"size\""},
             {R"({"file": "a", "size": 99999999999999999999, "sha256": ")" + digest + "\"}",
              "Map pack manifest has no valid \"size\""},
             {R"({"file": "a", "size": 1, "sha256": "abc"})", "Map pack manifest has no valid \"sha256\""},
             {R"({"file": "file:///etc/passwd", "size": 1, "sha256": ")" + digest + "\"}",
              "Map pack manifest names no http(s) file"}}) {
        // fromJson() has to throw here. If it returns, the next line records a failure together
        // with the JSON that was accepted.
        try {
            MapPackManifest::fromJson(c.json, base);
            ADD_FAILURE() << c.json.toStdString();
        } catch (const MapPackError& error) {
            EXPECT_EQ(std::string(error.what()), c.error);
        }
    }

    // An endless manifest is stopped at its bound.
    test::HostileHttpServer endless({test::HostileHttpServer::headFor(200, 1099511627776), true});
    DownloadRig hostile(endless.base().toString());
    const std::vector<MapPackDownloadProgress> refused = hostile.run();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_TRUE(std::get<MapPackDownloadFailed>(refused[0]).failure.message.contains(
        QStringLiteral("Map pack manifest is too large")));
    // The bound is far above any sensible manifest because the socket buffers fill beyond what the
    // client reads; it only has to show that reading stopped.
    EXPECT_LT(endless.streamed(), 64 * 1024 * 1024);

    // The braces matter: with round brackets this line would declare a function named `rig`.
    DownloadRig rig{QString()};
    std::vector<MapPackDownloadProgress> items = rig.run();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(std::get<MapPackDownloadFailed>(items[0]).failure.message,
              QStringLiteral("無法取得離線街道圖資訊：Map pack server is not configured"));
}

TEST(MapPackDownload, TheBasemapShowsProgressAndOpensTheMapWhenDone) {
    PackServer server(fixturePack());
    server.manifestSize = server.pack.size();
    DownloadRig rig(server.host());
    // All four use cases share one repository, so the pack that the download installs is the one
    // that opening finds.
    auto bloc = std::make_shared<BasemapBloc>(
        std::make_shared<DownloadOfflineStreetMap>(rig.repository), std::make_shared<GetSelectedBasemap>(rig.repository),
        std::make_shared<OpenOfflineStreetMap>(rig.repository), std::make_shared<SelectBasemap>(rig.repository));
    std::vector<BasemapState> states;
    // Listening starts before the first event, or the early progress states would be missed.
    Subscription watching = bloc->stream().listen([&](const BasemapState& s) { states.push_back(s); });
    // No pack is installed or shipped at this point, and this event alone sets off the download;
    // nothing else asks for it.
    bloc->add(BasemapStarted{});
    ASSERT_TRUE(test::spinUntil([&] { return bloc->state().streetMap != nullptr; }, std::chrono::seconds(10)));
    EXPECT_EQ(bloc->state().shown(), BasemapKind::streetOffline);
    EXPECT_FALSE(bloc->state().streetMapDownload);
    // The size of the received chunks varies, so the test asks only for some state with bytes
    // received and the full total.
    const bool sawProgress = std::any_of(states.begin(), states.end(), [&](const BasemapState& s) {
        return s.streetMapDownload && s.streetMapDownload->received > 0 &&
               s.streetMapDownload->total == server.pack.size();
    });
    EXPECT_TRUE(sawProgress);
    // 10 / 24 is 41.67 %, shown as 41: the percentage is rounded down.
    EXPECT_EQ(str(streetMapDownloadText(StreetMapDownload{10 << 20, 24 << 20})),
              "正在下載離線街道圖 41%（10 / 24 MB），完成後自動套用");
    bloc->close();
}

}  // namespace
}  // namespace kestrix

namespace kestrix {
namespace {

// Opening with WriteOnly empties an existing file, so a second call replaces the content. The file
// is closed when the function returns, before anyone reads it. A failed ASSERT here leaves only
// this helper, not the calling test.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(StreetMapPack, TheInstalledPackComesFirstAndAFailedOpenIsTriedAgain) {
    QTemporaryDir dir;
    const QString installed = dir.filePath(QStringLiteral("installed"));
    const QString shipped = dir.filePath(QStringLiteral("shipped"));
    const auto local = std::make_shared<BasemapLocalDataSource>(dir.filePath(QStringLiteral("prefs.ini")), installed, shipped);
    const QString installedPack = installed + QStringLiteral("/taiwan_osm.pmtiles");
    const QString shippedPack = shipped + QStringLiteral("/taiwan_osm.pmtiles");
    EXPECT_EQ(local->streetMapFile(), installedPack);  // none: the installed path is the one missing
    // The content plays no part in the choice: streetMapFile() returns the path of a file that
    // exists, even if it is no valid pack.
    writeBytes(shippedPack, "broken");
    EXPECT_EQ(local->streetMapFile(), shippedPack);
    writeBytes(installedPack, "broken");
    EXPECT_EQ(local->streetMapFile(), installedPack);

    // A pack that cannot be read is reported and starts no download; once it is replaced, the
    // next request opens it.
    auto repository = std::make_shared<BasemapRepositoryImpl>(local);
    // This repository is built from the local source alone, without a remote one.
    BasemapBloc bloc(std::make_shared<DownloadOfflineStreetMap>(repository), std::make_shared<GetSelectedBasemap>(repository),
                     std::make_shared<OpenOfflineStreetMap>(repository), std::make_shared<SelectBasemap>(repository));
    bloc.add(BasemapStarted{});
    ASSERT_TRUE(test::spinUntil([&] { return bloc.state().streetMapFailure.has_value(); }));
    EXPECT_EQ(bloc.state().streetMapFailure->detailAs<MapPackFailureKind>(), MapPackFailureKind::unreadable);
    EXPECT_TRUE(bloc.state().streetMapFailure->message.contains(QStringLiteral(" 不是 PMTiles 檔：")));
    EXPECT_FALSE(bloc.state().streetMapDownload);
    test::PmTilesTestWriter writer;
    writer.add(0, 0, 0, "x");
    const std::string bytes = writer.build();
    writeBytes(installedPack, QByteArray(bytes.data(), qsizetype(bytes.size())));
    // Selecting the map again causes a new attempt to open it; the earlier failure does not stick.
    bloc.add(BasemapSelected{BasemapKind::streetOffline});
    ASSERT_TRUE(test::spinUntil([&] { return bloc.state().streetMap != nullptr; }));
    EXPECT_EQ(bloc.state().shown(), BasemapKind::streetOffline);
    EXPECT_EQ(bloc.state().streetMap->tile(0, 0, 0), QByteArray("x"));
    bloc.close();
}

}  // namespace
}  // namespace kestrix
