/*
 * Tests how the basemap bloc turns events into state, with a fake repository whose answers and
 * download stream each test controls. A test calls make(), adds events, lets the event loop run
 * with settle() and then reads state(); before make() there is no bloc. The tests tell the chosen
 * map from the shown one, since the satellite map stands in while the choice can't be displayed.
 * Saving and reading the choice is checked with the real repository and a temporary preferences
 * file.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <deque>
#include <memory>

#include "core/preferences.h"
#include "maps/basemap_bloc.h"
#include "maps/basemap_local_data_source.h"
#include "maps/basemap_repository_impl.h"
#include "maps/map_pack_failure_kind.h"
#include "test_tile_server.h"

namespace kestrix {
namespace {

using test::spinFor;
using test::spinUntil;

// Failures are compared by value, so calling this again with the same kind gives the failure a
// test expects to find in the state.
Failure packFailure(MapPackFailureKind kind) {
    return Failure::mapPack(QStringLiteral("pack"), QStringLiteral("/data/map_packs/taiwan_osm.pmtiles"),
                            kind);
}

// An opened street map stands for itself only by its address here.
std::shared_ptr<const VectorTileArchive> someArchive() {
    // The aliasing constructor keeps the int alive and hands out its address under another type.
    // The pointer serves only for null checks and comparison; reading through it would be
    // undefined behaviour.
    auto owner = std::make_shared<int>(0);
    return std::shared_ptr<const VectorTileArchive>(owner,
                                                    reinterpret_cast<const VectorTileArchive*>(owner.get()));
}

// Stands in for storage and network. Tests set saved and opens beforehand, push download items
// through download, and read the counters and selects afterwards.
class FakeBasemapRepository : public BasemapRepository {
  public:
    std::optional<BasemapKind> saved;
    std::vector<BasemapKind> selects;
    // Answers of openStreetMap in turn; the last one repeats.
    std::deque<Result<OpenedStreetMap>> opens{fail(packFailure(MapPackFailureKind::missing))};
    int openCalls = 0;
    int downloads = 0;
    std::unique_ptr<StreamController<MapPackDownloadProgress>> download;

    QCoro::Task<std::optional<BasemapKind>> selected() override { co_return saved; }
    QCoro::Task<Result<void>> select(BasemapKind kind) override {
        selects.push_back(kind);
        co_return Result<void>{};
    }
    QCoro::Task<Result<OpenedStreetMap>> openStreetMap() override {
        ++openCalls;
        // The answer is copied before the queue moves on. The queue must not be empty, and its
        // last entry stays for later calls.
        Result<OpenedStreetMap> answer = opens.front();
        if (opens.size() > 1) opens.pop_front();
        co_return answer;
    }
    Stream<MapPackDownloadProgress> downloadStreetMap() override {
        ++downloads;
        // Each download gets a new controller in place of the former one. Until the first download
        // starts the pointer is null, so a test must see one begin before it adds items.
        download =
            std::make_unique<StreamController<MapPackDownloadProgress>>(StreamOptions{.broadcast = true});
        return download->stream();
    }
};

class BasemapBlocTest : public ::testing::Test {
  protected:
    std::shared_ptr<FakeBasemapRepository> repository = std::make_shared<FakeBasemapRepository>();
    std::shared_ptr<BasemapBloc> bloc;

    // The use cases share one repository, so a test can follow everything the bloc asks for in one
    // place. issue is a globe problem known from the start; without it the globe counts as usable.
    void make(std::optional<Globe3dIssue> issue = std::nullopt) {
        bloc = std::make_shared<BasemapBloc>(std::make_shared<DownloadOfflineStreetMap>(repository),
                                             std::make_shared<GetSelectedBasemap>(repository),
                                             std::make_shared<OpenOfflineStreetMap>(repository),
                                             std::make_shared<SelectBasemap>(repository), issue);
    }
    // A fixed wait, not a wait for a condition, because several tests must also show that nothing
    // happens.
    void settle() { spinFor(std::chrono::milliseconds(30)); }
    const BasemapState& state() const { return bloc->state(); }
};

TEST_F(BasemapBlocTest, StartWithAMissingPackReadsTheChoiceAndStartsTheDownload) {
    repository->saved = BasemapKind::satelliteOnline;
    make();
    bloc->add(BasemapStarted{});
    settle();
    EXPECT_EQ(state().selected, BasemapKind::satelliteOnline);
    // 0 of 0 bytes is a download that has started but reported nothing yet.
    EXPECT_EQ(state().streetMapDownload, (StreetMapDownload{0, 0}));
    EXPECT_FALSE(state().streetMapFailure);
    EXPECT_EQ(repository->downloads, 1);
    // Starting is no request by the user, so the counter stays at 0.
    EXPECT_EQ(state().streetMapRequests, 0);

    repository->download->add(MapPackDownloadRunning{5, 10});
    settle();
    EXPECT_EQ(state().streetMapDownload, (StreetMapDownload{5, 10}));

    // The new answer must be in place before the finish item, because the bloc then opens the map
    // again. That makes two opens: one at the start, one after the download.
    repository->opens = {OpenedStreetMap{someArchive()}};
    repository->download->add(MapPackDownloadFinished{});
    settle();
    EXPECT_FALSE(state().streetMapDownload);
    EXPECT_TRUE(state().streetMap);
    EXPECT_EQ(repository->openCalls, 2);
    EXPECT_FALSE(bloc->hasDownloadSubscription());

    // A late progress item and further requests change nothing once the map is open.
    const BasemapState open = state();
    bloc->add(BasemapStreetMapDownloadProgressed{MapPackDownloadRunning{7, 10}});
    bloc->add(BasemapStreetMapDownloadRequested{});
    settle();
    EXPECT_EQ(state(), open);
    EXPECT_EQ(repository->downloads, 1);
}

TEST_F(BasemapBlocTest, AnUnreadablePackOrAnUnknownSavedNameStartsNothing) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("preferences.ini"));
    // The stored word differs from the real name only in its capital first letter, so reading it
    // must give no choice.
    Preferences(file).write(
        {Preferences::text(QStringLiteral("basemap_selected"), QStringLiteral("SatelliteOnline"))});
    BasemapRepositoryImpl real(std::make_shared<BasemapLocalDataSource>(file));
    // Starts with a value, so that turning empty proves the read has finished.
    auto read = std::make_shared<std::optional<BasemapKind>>(BasemapKind::globe3d);
    // The coroutine gets what it needs as parameters, which live in its own frame across the wait.
    auto collect = [](BasemapRepositoryImpl& r,
                      std::shared_ptr<std::optional<BasemapKind>> out) -> QCoro::Task<void> {
        *out = co_await r.selected();
    };
    auto task = collect(real, read);
    ASSERT_TRUE(spinUntil([&] { return !read->has_value(); }));

    repository->opens = {fail(packFailure(MapPackFailureKind::unreadable))};
    make();
    bloc->add(BasemapStarted{});
    settle();
    // Without a saved choice the street map is selected, while shown() falls back to satellite
    // because the pack can't be opened.
    EXPECT_EQ(state().selected, BasemapKind::streetOffline);
    EXPECT_EQ(state().shown(), BasemapKind::satelliteOnline);
    EXPECT_EQ(state().streetMapFailure, packFailure(MapPackFailureKind::unreadable));
    // Only a missing pack starts a download by itself; an unreadable one is left alone and
    // reported.
    EXPECT_EQ(repository->downloads, 0);
}

TEST_F(BasemapBlocTest, ChoosingTheMissingStreetMapRetriesOrOnlyCountsWhileDownloading) {
    repository->saved = BasemapKind::satelliteOnline;
    make();
    bloc->add(BasemapStarted{});
    settle();
    ASSERT_TRUE(state().streetMapDownload);

    // While a download runs: only the request is counted.
    bloc->add(BasemapSelected{BasemapKind::streetOffline});
    settle();
    EXPECT_EQ(state().selected, BasemapKind::streetOffline);
    EXPECT_EQ(state().streetMapRequests, 1);
    // The count is still the one from the start: choosing the map again doesn't open the pack
    // while it is being fetched.
    EXPECT_EQ(repository->openCalls, 1);
    bloc->add(BasemapStreetMapDownloadRequested{});
    settle();
    // An explicit request is ignored as well while a download runs.
    EXPECT_EQ(repository->downloads, 1);

    // The download fails: the failure stays and the next choice opens, fails and downloads again.
    repository->download->add(MapPackDownloadFailed{packFailure(MapPackFailureKind::downloadFailed)});
    settle();
    EXPECT_FALSE(state().streetMapDownload);
    EXPECT_EQ(state().streetMapFailure, packFailure(MapPackFailureKind::downloadFailed));
    // A progress item that arrives after the failure must not make the download look alive again.
    bloc->add(BasemapStreetMapDownloadProgressed{MapPackDownloadRunning{1, 2}});
    settle();
    EXPECT_FALSE(state().streetMapDownload);

    // With no download running the choice now tries everything once more: open number 2 still
    // finds the pack missing and leads to download number 2.
    bloc->add(BasemapSelected{BasemapKind::streetOffline});
    settle();
    EXPECT_EQ(repository->openCalls, 2);
    EXPECT_EQ(repository->downloads, 2);
    EXPECT_EQ(state().streetMapRequests, 2);
    // Both choices were saved, including the one made during the download.
    EXPECT_EQ(repository->selects,
              (std::vector<BasemapKind>{BasemapKind::streetOffline, BasemapKind::streetOffline}));
}

TEST_F(BasemapBlocTest, GlobeFailuresCountOnceUntilTheGlobeIsChosenAgain) {
    make();
    bloc->add(BasemapSelected{BasemapKind::globe3d});
    bloc->add(BasemapGlobeFailed{QStringLiteral("webgl")});
    bloc->add(BasemapGlobeFailed{QStringLiteral("webgl")});
    settle();
    EXPECT_EQ(state().globe3dIssue, Globe3dIssue::loadFailed);
    // The second failure arrives while loadFailed is already set, so it isn't counted.
    EXPECT_EQ(state().globeFailures, 1);
    EXPECT_EQ(state().shown(), BasemapKind::satelliteOnline);

    // Choosing the globe clears loadFailed and gives it another try, so the next failure counts
    // again and makes 2.
    bloc->add(BasemapSelected{BasemapKind::globe3d});
    settle();
    EXPECT_FALSE(state().globe3dIssue);
    EXPECT_EQ(state().shown(), BasemapKind::globe3d);
    bloc->add(BasemapGlobeFailed{QStringLiteral("webgl")});
    settle();
    EXPECT_EQ(state().globeFailures, 2);
}

TEST_F(BasemapBlocTest, AFixedGlobeIssueStaysWhenTheGlobeIsChosen) {
    for (Globe3dIssue issue : {Globe3dIssue::unsupportedPlatform, Globe3dIssue::missingToken}) {
        // A new bloc for each issue keeps the two cases apart.
        make(issue);
        bloc->add(BasemapSelected{BasemapKind::globe3d});
        bloc->add(BasemapGlobeFailed{QStringLiteral("x")});
        settle();
        // Neither the choice nor a reported load failure may replace an issue fixed at
        // construction, and the failure isn't counted either.
        EXPECT_EQ(state().globe3dIssue, issue);
        EXPECT_EQ(state().globeFailures, 0);
        EXPECT_EQ(state().shown(), BasemapKind::satelliteOnline);
    }
}

TEST(BasemapRepositoryImpl, TheChoiceSurvivesARestartAndAFailedSaveSaysWhy) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("preferences.ini"));
    // Makes a plain call out of an asynchronous save: collect stores the result in a shared
    // optional while the event loop spins until it is filled.
    auto run = [](QCoro::Task<Result<void>> task) {
        auto out = std::make_shared<std::optional<Result<void>>>();
        auto collect = [](QCoro::Task<Result<void>> t,
                          std::shared_ptr<std::optional<Result<void>>> o) -> QCoro::Task<void> {
            *o = co_await std::move(t);
        };
        auto done = collect(std::move(task), out);
        spinUntil([&] { return out->has_value(); });
        return **out;
    };
    {
        // This repository is gone before the second one reads, so the choice can come only from
        // the file.
        BasemapRepositoryImpl first(std::make_shared<BasemapLocalDataSource>(file));
        EXPECT_TRUE(run(first.select(BasemapKind::globe3d)).has_value());
    }
    // The stored word is part of the file format: renaming it would lose the choices users have
    // saved.
    EXPECT_EQ(Preferences(file).getString(QStringLiteral("basemap_selected")), QStringLiteral("globe3d"));
    BasemapRepositoryImpl second(std::make_shared<BasemapLocalDataSource>(file));
    // Starts empty here, since this read is expected to deliver a value.
    auto read = std::make_shared<std::optional<BasemapKind>>();
    auto collect = [](BasemapRepositoryImpl& r,
                      std::shared_ptr<std::optional<BasemapKind>> out) -> QCoro::Task<void> {
        *out = co_await r.selected();
    };
    auto task = collect(second, read);
    ASSERT_TRUE(spinUntil([&] { return read->has_value(); }));
    EXPECT_EQ(**read, BasemapKind::globe3d);

    // A folder where the file should be cannot be written.
    BasemapRepositoryImpl broken(std::make_shared<BasemapLocalDataSource>(dir.path()));
    const Result<void> failed = run(broken.select(BasemapKind::satelliteOnline));
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().kind, FailureKind::UnknownNative);
    // Only the start is compared, because the reason that follows comes from the failed write.
    EXPECT_TRUE(failed.error().message.startsWith(QStringLiteral("儲存底圖選擇失敗：")))
        << failed.error().message.toStdString();
}

}  // namespace
}  // namespace kestrix
