/*
 * Checks the tile cache from the HTTP request to the decoded image: freshness, stale fallback,
 * retries, size limits, error texts and eviction. Most tests ask the repository for a tile, which
 * takes it from the local disk store or the remote source, and then compare the result with the
 * server's request log and the files on disk. Time comes from a fake clock shared by server, cache
 * and remote source, while sockets and files are real. A test that crosses a retry delay therefore
 * has to start the call, run the event loop, advance the clock and run the loop again, in that
 * order.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "core/fake_clock.h"
#include "maps/cached_tile_provider.h"
#include "maps/get_map_tile.h"
#include "maps/tile_cache_local_data_source.h"
#include "maps/tile_cache_repository_impl.h"
#include "maps/tile_remote_data_source.h"
#include "hostile_http_server.h"
#include "test_tile_server.h"

namespace kestrix {
namespace {

using namespace std::chrono_literals;
using test::spinFor;
using test::spinUntil;
using test::TestTileServer;

QDateTime toDateTime(Clock::WallTime time) {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

// Runs a task and leaves its result in a shared slot. QCoro tasks start at once and go on when the
// returned Task is dropped, so callers can ignore it. The slot is passed by value and lives in the
// coroutine frame, so a late result still has somewhere to go after the caller has given up.
template <typename T>
QCoro::Task<void> collect(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out) {
    *out = co_await std::move(task);
}

QCoro::Task<void> collectVoid(QCoro::Task<void> task, std::shared_ptr<bool> done) {
    co_await std::move(task);
    *done = true;
}

// Turns a task into a plain call by running the event loop for up to 10 s of real time. The result
// has two levels: an empty optional means the task didn't finish, while a Result without a value
// means it finished with a failure. The fake clock stands still meanwhile, so a call that has to
// wait between retries needs collect() and clock.advance() instead.
template <typename T>
std::optional<T> await(QCoro::Task<T> task) {
    auto out = std::make_shared<std::optional<T>>();
    collect(std::move(task), out);
    spinUntil([&] { return out->has_value(); }, 10s);
    return *out;
}

void awaitVoid(QCoro::Task<void> task) {
    auto done = std::make_shared<bool>(false);
    collectVoid(std::move(task), done);
    // ASSERT returns from this helper only; the calling test carries on after a timeout.
    ASSERT_TRUE(spinUntil([&] { return *done; }, 10s));
}

// The satellite source on the test server, the cache in a temporary folder, and all time on a
// fake clock whose calendar starts at the real present (the cache files carry real times).
class TileCacheTest : public ::testing::Test {
  protected:
    // The members initialise in this order and depend on it: server and remote take the clock,
    // source needs the port the server is already listening on, and makeLocal() uses both dir and
    // now.
    FakeClock clock{std::chrono::system_clock::now()};
    QTemporaryDir dir;
    TestTileServer server{clock};
    std::shared_ptr<XyzTileSource> source = std::make_shared<XyzTileSource>(
        QStringLiteral("mapbox-satellite-streets-v12"), server.urlTemplate(), 19);
    // Reads the clock at each call, so the copies held by the cache and the repository follow
    // clock.advance().
    std::function<QDateTime()> now = [this] { return toDateTime(clock.wallNow()); };
    std::shared_ptr<TileCacheLocalDataSource> local = makeLocal(TileCacheLocalDataSource::kDefaultMaxBytes);
    std::shared_ptr<TileRemoteDataSource> remote = std::make_shared<TileRemoteDataSource>(clock);
    std::shared_ptr<TileCacheRepositoryImpl> repository = std::make_shared<TileCacheRepositoryImpl>(
        local, remote, TileCacheRepositoryImpl::kDefaultMaxAge, now);
    const TileKey key{QStringLiteral("mapbox-satellite-streets-v12"), 17, 109845, 56113};

    std::shared_ptr<TileCacheLocalDataSource> makeLocal(qint64 maxBytes) {
        return std::make_shared<TileCacheLocalDataSource>(dir.filePath(QStringLiteral("tile_cache")),
                                                          maxBytes, now);
    }
    // Spells out the disk layout by itself instead of asking the cache, so a change of layout
    // shows up as a failure.
    QString tileFile(const TileKey& k) const {
        return dir.filePath(
            QStringLiteral("tile_cache/%1/%2/%3/%4.tile").arg(k.sourceId).arg(k.z).arg(k.x).arg(k.y));
    }
    std::optional<Result<TileBytes>> get(const TileKey& k) { return await(repository->getTile(source, k)); }
    // Makes a stored tile old by moving its modification time back, with the clock left where it
    // is. This works because freshness is judged by that time against now.
    void ageTile(const TileKey& k, std::chrono::seconds age) {
        QFile file(tileFile(k));
        // ReadWrite, because WriteOnly alone would empty the file, and setting a file time needs a
        // file open for writing.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(toDateTime(clock.wallNow() - age), QFileDevice::FileModificationTime));
    }
};

TEST_F(TileCacheTest, ATileShownOnceIsStoredAndServedFromDiskWhileFresh) {
    const auto first = get(key);
    // The first check asks whether the call finished, the second whether it succeeded.
    ASSERT_TRUE(first && first->has_value());
    ASSERT_EQ(server.requests.size(), 1u);
    // Cuts off the query, which carries the token, and compares the path alone.
    EXPECT_EQ(server.requests[0].target.section('?', 0, 0),
              QStringLiteral("/styles/v1/mapbox/satellite-streets-v12/tiles/256/17/109845/56113@2x"));
    QFile stored(tileFile(key));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly)) << tileFile(key).toStdString();
    EXPECT_EQ(stored.readAll(), (*first)->bytes);
    EXPECT_FALSE(QImage::fromData((*first)->bytes).isNull());

    // 11 h 59 min later: still from disk, no request.
    ageTile(key, 11h + 59min);
    const auto second = get(key);
    ASSERT_TRUE(second && second->has_value());
    EXPECT_EQ((*second)->bytes, (*first)->bytes);
    EXPECT_EQ(server.requests.size(), 1u);
}

TEST_F(TileCacheTest, ATwelveHourOldTileIsFetchedAgainAndShownStaleWhileTheServerIsDown) {
    ASSERT_TRUE(get(key)->has_value());
    // Exactly 12 h is already too old, while 11 h 59 min in the test above was still fresh. The
    // limit itself belongs to the stale side.
    ageTile(key, 12h);
    ASSERT_TRUE(get(key)->has_value());
    EXPECT_EQ(server.requests.size(), 2u);

    ageTile(key, 13h);
    const QByteArray onDisk = [&] {
        QFile file(tileFile(key));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    server.shutDown();
    auto pending = std::make_shared<std::optional<Result<TileBytes>>>();
    // Started without waiting, since the retries only happen once the clock is advanced below. The
    // real pauses between let each refusal arrive and its delay begin; advancing earlier would
    // move the clock before anything waits on it.
    collect(repository->getTile(source, key), pending);
    // Refused connections are retried after 1 s and 2 s.
    spinFor(200ms);
    clock.advance(1s);
    spinFor(200ms);
    clock.advance(2s);
    ASSERT_TRUE(spinUntil([&] { return pending->has_value(); }));
    ASSERT_TRUE(pending->value().has_value());
    EXPECT_EQ(pending->value()->bytes, onDisk);
}

TEST_F(TileCacheTest, ABodyThatIsNoImageNeitherReplacesTheCopyNorCountsAsFresh) {
    ASSERT_TRUE(get(key)->has_value());
    const QByteArray good = [&] {
        QFile file(tileFile(key));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    ageTile(key, 13h);
    // A captive portal answers every address with its own page.
    server.reply = [](const QString&) {
        return TestTileServer::Reply{200, QByteArray("<html><body>Sign in to the hotel Wi-Fi</body></html>")};
    };
    // A successful status isn't enough: the body is refused and the 13 h old copy is returned in
    // its place.
    const auto stale = get(key);
    ASSERT_TRUE(stale && stale->has_value());
    EXPECT_EQ((*stale)->bytes, good);
    QFile file(tileFile(key));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), good);
    file.close();
    // Still stale: the next look asks again rather than trusting the page for 12 h.
    ASSERT_TRUE(get(key)->has_value());
    // One request for the good tile and one for each of the two looks that met the page, so the
    // page isn't retried within a look either.
    EXPECT_EQ(server.requests.size(), 3u);

    // With no copy, the failure says what came back.
    const TileKey other{key.sourceId, 17, 1, 1};
    const auto missing = get(other);
    ASSERT_TRUE(missing && !missing->has_value());
    EXPECT_EQ(missing->error().message.toStdString(),
              "TileKey(mapbox-satellite-streets-v12/17/1/1) 不在快取中，且無法下載：Tile response is not an image");
    EXPECT_FALSE(QFile::exists(tileFile(other)));

    // A page stored by an older version is no copy: fetched again once the service is back.
    QDir().mkpath(QFileInfo(tileFile(other)).path());
    QFile junk(tileFile(other));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // Written just now, this file is fresh by age. Only a look at its content can reject it and
    // lead to a new request.
    junk.write("<html>portal</html>");
    junk.close();
    server.reply = [](const QString&) { return TestTileServer::Reply{200, test::generatedTilePng(17, 1, 1)}; };
    const auto healed = get(other);
    ASSERT_TRUE(healed && healed->has_value());
    EXPECT_FALSE(QImage::fromData((*healed)->bytes).isNull());
}

TEST_F(TileCacheTest, AnEndlessBodyIsStoppedAtTheBoundWithoutRetrying) {
    // The first answer announces 2^40 bytes, so its length alone shows it is too large. The second
    // announces no length, so the limit has to be found by counting what arrives.
    for (const QByteArray& head : {test::HostileHttpServer::headFor(200, 1099511627776, "image/png"),
                                   QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")}) {
        test::HostileHttpServer hostile({head, true});
        auto endless = std::make_shared<XyzTileSource>(
            source->id(), hostile.base().toString() + QStringLiteral("/{z}/{x}/{y}?access_token=secret"), 19);
        const auto result = await(repository->getTile(endless, key));
        ASSERT_TRUE(result && !result->has_value());
        // The limit is 4 MiB, 4 * 1024 * 1024 = 4194304. endsWith also proves that the address
        // stops at the path, without the query and its token.
        EXPECT_TRUE(result->error().message.endsWith(QStringLiteral("Tile response is larger than 4194304 bytes, uri = ") +
                                                     hostile.base().toString() + QStringLiteral("/17/109845/56113")))
            << result->error().message.toStdString();
        EXPECT_EQ(hostile.requests(), 1);
        // Far above the 4 MiB limit, to leave room for what socket buffers take in before the
        // connection closes.
        EXPECT_LT(hostile.streamed(), 64 * 1024 * 1024);
    }
}

TEST_F(TileCacheTest, TheTokenGoesOnlyOverHttpsOrToThisMachine) {
    // Plain http to a host other than this machine. The loopback half of the rule is covered by
    // the tests that load tiles from the local server, whose address is http with a token too.
    auto plain = std::make_shared<XyzTileSource>(
        source->id(), QStringLiteral("http://tiles.example/{z}/{x}/{y}?access_token=secret-token-123"), 19);
    // A plain await is enough, as the refusal comes without a retry delay.
    const auto result = await(repository->getTile(plain, key));
    ASSERT_TRUE(result && !result->has_value());
    EXPECT_EQ(result->error().message.toStdString(),
              "TileKey(mapbox-satellite-streets-v12/17/109845/56113) 不在快取中，且無法下載：Refusing to send the "
              "access token over http: https is required, uri = http://tiles.example/17/109845/56113");
}

TEST_F(TileCacheTest, A503IsTriedThreeTimesOneAndTwoSecondsApartAndItsTextCarriesNoToken) {
    server.reply = [](const QString&) { return TestTileServer::Reply{503, QByteArray("busy")}; };
    auto pending = std::make_shared<std::optional<Result<TileBytes>>>();
    collect(repository->getTile(source, key), pending);
    // Waits for the request itself, so that the steps below start from a known point.
    ASSERT_TRUE(spinUntil([&] { return server.requests.size() == 1; }));
    spinFor(300ms);  // the answer reaches the client, which starts its wait
    clock.advance(999ms);
    // Gives a retry that fires too early the time to reach the server; without this pause the
    // count could still be 1 by luck.
    spinFor(150ms);
    EXPECT_EQ(server.requests.size(), 1u);
    // Completes the first delay: 999 ms + 1 ms = 1 s. The second is split the same way, 1999 ms +
    // 1 ms = 2 s.
    clock.advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return server.requests.size() == 2; }));
    spinFor(300ms);
    clock.advance(1999ms);
    spinFor(150ms);
    EXPECT_EQ(server.requests.size(), 2u);
    clock.advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return pending->has_value(); }));
    ASSERT_EQ(server.requests.size(), 3u);
    // The server stamps requests with the fake clock, so the gaps are exact whatever the real
    // pauses took.
    EXPECT_EQ(server.requests[1].at - server.requests[0].at, 1s);
    EXPECT_EQ(server.requests[2].at - server.requests[1].at, 2s);

    ASSERT_FALSE(pending->value().has_value());
    const Failure& failure = pending->value().error();
    EXPECT_EQ(failure.kind, FailureKind::Tile);
    EXPECT_TRUE(failure.message.startsWith(key.toString() + QStringLiteral(" 不在快取中，且無法下載：")))
        << failure.message.toStdString();
    EXPECT_TRUE(failure.message.contains(QStringLiteral("Tile request returned 503")))
        << failure.message.toStdString();
    EXPECT_FALSE(failure.message.contains(QStringLiteral("access_token")));
    EXPECT_FALSE(failure.message.contains(QStringLiteral("secret-token-123")));
    EXPECT_FALSE(QFileInfo::exists(tileFile(key)));
}

TEST_F(TileCacheTest, NotFoundAndEmptyAnswersFailAfterOneRequestAndStoreNothing) {
    struct Case {
        int status;
        QByteArray body;
        const char* text;
    };
    const Case cases[] = {{404, "missing", "Tile request returned 404"},
                          {200, "", "Tile response was empty"}};
    int y = 0;
    for (const Case& c : cases) {
        server.requests.clear();
        server.reply = [c](const QString&) { return TestTileServer::Reply{c.status, c.body}; };
        // A new row for each case, so that no case can meet a file or state left by the one
        // before.
        const TileKey k{key.sourceId, 5, 3, y++};
        // The clock isn't advanced, so a retry would leave this call waiting and the result empty.
        const auto result = get(k);
        ASSERT_TRUE(result.has_value());
        ASSERT_FALSE(result->has_value()) << c.text;
        EXPECT_TRUE(result->error().message.contains(QString::fromLatin1(c.text)))
            << result->error().message.toStdString();
        EXPECT_FALSE(result->error().message.contains(QStringLiteral("access_token")));
        EXPECT_EQ(server.requests.size(), 1u) << c.text;
        EXPECT_FALSE(QFileInfo::exists(tileFile(k))) << c.text;
    }
}

TEST_F(TileCacheTest, ATimeOutOnEveryAttemptFailsAfterThreeAttempts) {
    // Status 0 keeps the connection open without an answer, so only the timeout can end an
    // attempt.
    server.reply = [](const QString&) { return TestTileServer::Reply{0, {}}; };
    auto pending = std::make_shared<std::optional<Result<TileBytes>>>();
    collect(repository->getTile(source, key), pending);
    // Each round waits for its request, lets it time out and gives the loop 100 ms to begin the
    // retry delay, then skips that delay: 1 s after the first attempt and 2 s after the second.
    // After the third there is nothing left to wait for.
    for (std::size_t attempt = 1; attempt <= 3; ++attempt) {
        ASSERT_TRUE(spinUntil([&] { return server.requests.size() == attempt; })) << attempt;
        clock.advance(TileRemoteDataSource::kRequestTimeout);
        spinFor(100ms);
        if (attempt < 3) clock.advance(attempt == 1 ? 1s : 2s);
    }
    ASSERT_TRUE(spinUntil([&] { return pending->has_value(); }));
    ASSERT_FALSE(pending->value().has_value());
    EXPECT_TRUE(pending->value().error().message.contains(QStringLiteral("timed out")))
        << pending->value().error().message.toStdString();
    EXPECT_EQ(server.requests.size(), 3u);
}

TEST_F(TileCacheTest, AnUnreachableServiceFailsAfterThreeAttemptsWithoutTheToken) {
    // A closed server logs no requests, so this test paces itself by real pauses instead of by the
    // request count.
    server.shutDown();
    auto pending = std::make_shared<std::optional<Result<TileBytes>>>();
    collect(repository->getTile(source, key), pending);
    spinFor(200ms);
    clock.advance(1s);
    spinFor(200ms);
    clock.advance(2s);
    ASSERT_TRUE(spinUntil([&] { return pending->has_value(); }));
    ASSERT_FALSE(pending->value().has_value());
    const QString message = pending->value().error().message;
    EXPECT_TRUE(message.contains(QStringLiteral("Tile request failed"))) << message.toStdString();
    // The path stays in the message to help find the tile; the query is dropped.
    EXPECT_TRUE(message.contains(QStringLiteral("/tiles/256/17/109845/56113@2x"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("access_token")));
    EXPECT_FALSE(message.contains(QStringLiteral("secret-token-123")));
}

TEST_F(TileCacheTest, WithoutAServiceOnlyCachedTilesAreShown) {
    // It has the same id as the configured source, so both share the tiles on disk, but it has no
    // address to download from.
    auto unconfigured = std::make_shared<XyzTileSource>(source->id(), QString(), 19);
    ASSERT_TRUE(get(key)->has_value());
    ageTile(key, 20h);
    const auto stale = await(repository->getTile(unconfigured, key));
    ASSERT_TRUE(stale && stale->has_value());
    const TileKey other{key.sourceId, 3, 1, 1};
    const auto missing = await(repository->getTile(unconfigured, other));
    ASSERT_TRUE(missing && !missing->has_value());
    EXPECT_TRUE(missing->error().message.contains(QStringLiteral("Tile service is not configured")));
    // The one request is the first download; neither call through the source without an address
    // reached the server.
    EXPECT_EQ(server.requests.size(), 1u);
}

TEST_F(TileCacheTest, LeftOverTemporaryFilesGoAndATileDeletedByHandIsFetchedAgain) {
    const QString folder = dir.filePath(QStringLiteral("tile_cache/mapbox-satellite-streets-v12/1/0"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The cache object already exists when this file is made, so the clean-up can't be over with
    // its construction.
    QFile leftOver(folder + QStringLiteral("/0.tile.3.tmp"));
    ASSERT_TRUE(leftOver.open(QIODevice::WriteOnly));
    leftOver.write("half");
    leftOver.close();

    // Asks for a different tile in a different folder: first use sweeps the whole cache, not just
    // the folder in hand.
    ASSERT_TRUE(get(key)->has_value());
    EXPECT_FALSE(QFileInfo::exists(leftOver.fileName()));
    // A file that has gone counts as a miss, not as an error.
    ASSERT_TRUE(QFile::remove(tileFile(key)));
    ASSERT_TRUE(get(key)->has_value());
    EXPECT_EQ(server.requests.size(), 2u);
    EXPECT_TRUE(QFileInfo::exists(tileFile(key)));
}

TEST_F(TileCacheTest, AnInvalidSourceIdIsRefused) {
    // try and catch instead of EXPECT_THROW, because the text is checked too. The id becomes a
    // folder name, and a slash in it would add a level to the path.
    try {
        local->pathFor(TileKey{QStringLiteral("Bad/Id"), 1, 0, 0});
        FAIL() << "no error";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(
            error.what(),
            "Invalid argument (sourceId): only lowercase letters, digits, \"-\" and \"_\" are allowed");
    }
}

TEST_F(TileCacheTest, EvictionFreesLeastRecentlyUsedDownToNinetyPercentAndKeepsTheTileJustWritten) {
    QDateTime stamp = QDateTime::currentDateTime().addDays(-1);
    // The limit is 1000 bytes. The time is captured by reference, so each change of stamp below
    // dates the next read or write.
    auto cache = std::make_shared<TileCacheLocalDataSource>(dir.filePath(QStringLiteral("small")), 1000,
                                                            [&stamp] { return stamp; });
    auto tile = [](int y) { return TileKey{QStringLiteral("s"), 1, 0, y}; };
    auto exists = [&](int y) { return QFileInfo::exists(cache->pathFor(tile(y))); };
    const QByteArray bytes(300, 'x');
    // Three tiles of 300 bytes make 900, still within the limit, so nothing is removed yet.
    for (int y = 0; y < 3; ++y) {
        stamp = stamp.addSecs(10);
        awaitVoid(cache->write(tile(y), bytes));
    }
    stamp = stamp.addSecs(10);
    ASSERT_TRUE(await(cache->read(tile(0)))->has_value());  // tile 0 is now the most recently used

    // 1200 bytes > 1000: the oldest used go until at most 900 remain.
    stamp = stamp.addSecs(10);
    awaitVoid(cache->write(tile(3), bytes));
    // Tile 1 is now the oldest, since reading tile 0 renewed it. Removing it alone gives 1200 -
    // 300 = 900, which meets the target, so tile 2 stays.
    EXPECT_EQ(*await(cache->trackedBytes()), 900);
    EXPECT_TRUE(exists(0));
    EXPECT_FALSE(exists(1));
    EXPECT_TRUE(exists(2));
    EXPECT_TRUE(exists(3));

    // A tile written with the oldest time of all is still never the one removed.
    stamp = stamp.addDays(-2);
    // The total becomes 900 + 500 = 1400. Tile 2 goes first (1100), then tile 0 (800), and there
    // it stops with tiles 3 and 4 left. By its time alone tile 4 would have been the first to go.
    awaitVoid(cache->write(tile(4), QByteArray(500, 'y')));
    EXPECT_TRUE(exists(4));
    EXPECT_LE(*await(cache->trackedBytes()), 900);
    EXPECT_FALSE(exists(0));
    EXPECT_FALSE(exists(2));

    // A new process finds the same total on disk.
    auto again = std::make_shared<TileCacheLocalDataSource>(dir.filePath(QStringLiteral("small")), 1000);
    EXPECT_EQ(*await(again->trackedBytes()), *await(cache->trackedBytes()));
}

TEST_F(TileCacheTest, TheProviderAnswersDecodedImagesAndFailsUndecodableOnes) {
    auto getMapTile = std::make_shared<GetMapTile>(repository);
    CachedTileProvider provider(source, getMapTile);
    EXPECT_EQ(provider.maxZoom(), 19);
    std::vector<std::pair<TileId, QSize>> loaded;
    std::vector<TileId> failed;
    QObject::connect(&provider, &TileProvider::tileLoaded,
                     [&](const TileId& id, const QImage& image) { loaded.emplace_back(id, image.size()); });
    QObject::connect(&provider, &TileProvider::tileFailed, [&](const TileId& id) { failed.push_back(id); });
    provider.requestTile(TileId{4, 13, 6});
    ASSERT_TRUE(spinUntil([&] { return loaded.size() == 1; }));
    EXPECT_EQ(loaded[0].first, (TileId{4, 13, 6}));
    EXPECT_EQ(loaded[0].second, QSize(512, 512));

    // Stays in force to the end of the test, so later requests can't be healed by a good download.
    server.reply = [](const QString&) { return TestTileServer::Reply{200, QByteArray("not an image")}; };
    provider.requestTile(TileId{4, 13, 7});
    ASSERT_TRUE(spinUntil([&] { return failed.size() == 1; }));
    EXPECT_EQ(failed[0], (TileId{4, 13, 7}));
    const TileKey failedKey{source->id(), 4, 13, 7};
    EXPECT_EQ(
        tileUnavailableText(failedKey).toStdString(),
        "TileUnavailableException: TileKey(mapbox-satellite-streets-v12/4/13/7) 不在快取中，且無法下載");

    // Cached bytes that begin like a PNG but are cut short are logged as undecodable, not as
    // missing from the cache.
    static std::vector<QString> logged;
    logged.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("maps.tile_images.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { logged.push_back(text); });
    const TileKey cut{source->id(), 4, 13, 8};
    // Written straight to the store, past the check that downloads go through. The first 300 bytes
    // still begin like a PNG, so the fault only shows when the image is decoded.
    awaitVoid(local->write(cut, test::generatedTilePng(4, 13, 8).left(300)));
    provider.requestTile(TileId{4, 13, 8});
    ASSERT_TRUE(spinUntil([&] { return failed.size() == 2; }));
    // The old handler and the logging rules are put back before the log is searched, so later
    // output goes its usual way.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    EXPECT_NE(std::find(logged.begin(), logged.end(),
                        QStringLiteral("TileUnavailableException: TileKey(mapbox-satellite-streets-v12/4/13/8) does not "
                                       "decode as an image")),
              logged.end());
}

}  // namespace
}  // namespace kestrix
