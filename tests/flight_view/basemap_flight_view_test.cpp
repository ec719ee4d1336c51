#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QDateTime>
#include <QFileInfo>
#include <functional>
#include <map>
#include <memory>
#include <qcoro/qcorotask.h>

#include "core/error_report.h"
#include "fake_globe_scene.h"
#include "fake_holders.h"
#include "flight_view/flight_instruments_overlay.h"
#include "flight_view/map_area.h"
#include "flight_view/map_base_layer.h"
#include "flight_view/map_page.h"
#include "flight_view/map_zoom_buttons.h"
#include "maps/basemap_local_data_source.h"
#include "maps/fake_basemap_holder.h"
#include "maps/street_style.h"
#include "maps/vector_tile_archive.h"
#include "maps/basemap_menu_button.h"
#include "maps/basemap_repository_impl.h"
#include "maps/basemap_settings_section.h"
#include "maps/map_basemap_switcher.h"
#include "maps/map_view.h"
#include "maps/raster_tile_layer.h"
#include "maps/pmtiles_test_writer.h"
#include "maps/street_fixture.h"
#include "maps/test_tile_server.h"
#include "maps/tile_cache_repository_impl.h"
#include "screenshot_support.h"
#include "telemetry_fixture.h"

namespace kestrix {
namespace {

using namespace std::chrono_literals;
using test::DarkTheme;
using testing_support::flyingVehicle;
using testing_support::PageOverFakes;
using testing_support::stateWith;

// The main screen over the fake holders, with the base maps as the application builds them
// but the satellite tiles served by a loopback test server and cached in a temporary folder.
struct BasemapPage {
    QTemporaryDir dir;
    FakeClock serverClock;
    test::TestTileServer server{serverClock};
    std::shared_ptr<const MapTileSource> source = std::make_shared<XyzTileSource>(
        QStringLiteral("mapbox-satellite-streets-v12"), server.urlTemplate(), 19);
    std::shared_ptr<TileCacheLocalDataSource> local =
        std::make_shared<TileCacheLocalDataSource>(dir.filePath(QStringLiteral("tile_cache")));
    std::shared_ptr<GetMapTile> getMapTile = std::make_shared<GetMapTile>(
        std::make_shared<TileCacheRepositoryImpl>(local, std::make_shared<TileRemoteDataSource>()));
    std::shared_ptr<BasemapRepositoryImpl> repository = std::make_shared<BasemapRepositoryImpl>(
        std::make_shared<BasemapLocalDataSource>(dir.filePath(QStringLiteral("preferences.ini")),
                                                 dir.filePath(QStringLiteral("map_packs"))));
    std::shared_ptr<BasemapBloc> basemap;
    PageOverFakes fakes;

    // With `streetPack`, a made-up city around Taipei is installed as the offline street map.
    // The globe can be chosen only where the test gives the page a globe scene. `cacheSeed` is a
    // folder whose tile cache is copied in, and `reply` the server's answers, both in place before
    // the first tile is asked for.
    explicit BasemapPage(bool streetPack = false, MapScene3D* globe = nullptr, EmbeddedViewBuilder* view = nullptr,
                         const QString& cacheSeed = {},
                         std::function<test::TestTileServer::Reply(const QString&)> reply = {})
        : basemap(std::make_shared<BasemapBloc>(
              std::make_shared<DownloadOfflineStreetMap>(repository), std::make_shared<GetSelectedBasemap>(repository),
              std::make_shared<OpenOfflineStreetMap>(repository), std::make_shared<SelectBasemap>(repository),
              globe ? std::nullopt : std::optional(Globe3dIssue::unsupportedPlatform))) {
        if (streetPack) installStreetPack();
        if (!cacheSeed.isEmpty()) copyTree(cacheSeed, dir.path());
        if (reply) server.reply = std::move(reply);
        if (globe) {
            fakes.page.mapArea()->setGlobe(globe, view);
            // The globe is the operator's saved choice, read before the map is made.
            QCoro::waitFor(repository->select(BasemapKind::globe3d));
        }
        basemap->add(BasemapStarted{});
        if (globe) test::spinUntil([&] { return basemap->state().shown() == BasemapKind::globe3d; });
        fakes.page.setBasemap(basemap, SatelliteTiles{source, getMapTile});
    }
    ~BasemapPage() { basemap->close(); }

    RasterTileLayer* layer() const { return fakes.page.mapArea()->baseLayer()->satelliteLayer(); }

    void installStreetPack() {
        const int cx = 13722;  // zoom-14 tile of 25.034 N 121.564 E
        const int cy = 7013;
        test::PmTilesTestWriter writer;
        writer.minZoom = 12;
        writer.maxZoom = 14;
        for (int x = cx - 4; x <= cx + 4; ++x)
            for (int y = cy - 4; y <= cy + 4; ++y) writer.add(14, x, y, test::streetFixtureTile(x, y, cx - 1, cy - 1));
        QDir().mkpath(dir.filePath(QStringLiteral("map_packs")));
        QFile file(dir.filePath(QStringLiteral("map_packs/taiwan_osm.pmtiles")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const std::string bytes = writer.build();
        file.write(bytes.data(), qint64(bytes.size()));
    }
    // A connected vehicle flying over Taipei: the map centres on it.
    void showVehicleOverTaipei() {
        DroneStatus vehicle = flyingVehicle(1);
        vehicle.position->latitude = 25.03398;
        vehicle.position->longitude = 121.56446;
        LinkState link;
        link.phase = LinkPhase::connected;
        fakes.link->push(link);
        fakes.telemetry->push(stateWith({{1, vehicle}}, 1));
    }
    static void copyTree(const QString& from, const QString& to) {
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString copy = QDir(to).filePath(QDir(from).relativeFilePath(path));
            QDir().mkpath(QFileInfo(copy).path());
            QFile::copy(path, copy);
            // Keep the download time, which decides whether a tile is fresh.
            QFile file(copy);
            file.open(QIODevice::ReadWrite);
            file.setFileTime(QFileInfo(path).lastModified(), QFileDevice::FileModificationTime);
        }
    }
    int cachedFiles() const {
        int count = 0;
        QDirIterator it(dir.filePath(QStringLiteral("tile_cache")), {QStringLiteral("*.tile")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++count;
        }
        return count;
    }
};

TEST(BasemapFlightView, TheMainScreenDrawsSatelliteTilesFromTheServerAndCachesThem) {
    DarkTheme theme;
    BasemapPage page;
    page.showVehicleOverTaipei();

    ASSERT_NE(page.layer(), nullptr);
    MapView* view = page.fakes.page.mapView();
    ASSERT_TRUE(test::spinUntil([&] { return page.layer()->coversView(view->viewport()); }, 10s));
    // Every tile asked for (the view and its margin) ends up on disk.
    EXPECT_GT(page.server.requests.size(), 0u);
    EXPECT_TRUE(
        test::spinUntil([&] { return page.cachedFiles() == static_cast<int>(page.server.requests.size()); }));
    EXPECT_EQ(view->attribution(), QStringLiteral("© Mapbox © OpenStreetMap"));
    ASSERT_NE(page.fakes.page.basemapMenuButton(), nullptr);
    ASSERT_NE(page.fakes.page.mapArea()->basemapSwitcher(), nullptr);
    EXPECT_TRUE(page.fakes.page.mapArea()->basemapSwitcher()->isVisible());

    QApplication::processEvents();
    const QImage shot = page.fakes.page.grab().toImage();
    test::saveScreenshot(shot, "flight_view_satellite.png");
    const QPoint centre = view->mapTo(&page.fakes.page, QPoint(view->width() / 4, view->height() / 4));
    EXPECT_NE(shot.pixelColor(centre), QColor::fromRgb(0xE0, 0xE0, 0xE0));

    // The menu as it opens: the satellite map marked, the street map explaining itself.
    QMenu* menu = page.fakes.page.basemapMenuButton()->basemapMenu();
    menu->popup(page.fakes.page.basemapMenuButton()->mapToGlobal(QPoint(0, 40)));
    QApplication::processEvents();
    test::saveScreenshot(menu->grab().toImage(), "basemap_menu.png");
    EXPECT_TRUE(page.fakes.page.basemapMenuButton()->row(BasemapKind::satelliteOnline)->isMarked());
    menu->close();
}

TEST(BasemapFlightView, BehindACaptivePortalTheStaleTilesStayOnScreen) {
    DarkTheme theme;
    // A first run fills the cache; thirteen hours later every tile is due to be fetched again.
    QTemporaryDir cache;
    {
        BasemapPage first;
        first.showVehicleOverTaipei();
        MapView* view = first.fakes.page.mapView();
        ASSERT_TRUE(test::spinUntil([&] { return first.layer()->coversView(view->viewport()); }, 10s));
        ASSERT_TRUE(test::spinUntil(
            [&] { return first.cachedFiles() == static_cast<int>(first.server.requests.size()); }));
        BasemapPage::copyTree(first.dir.path(), cache.path());
    }
    std::map<QString, QByteArray> before;
    QDirIterator it(cache.filePath(QStringLiteral("tile_cache")), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTime().addSecs(-13 * 3600), QFileDevice::FileModificationTime);
        before[QDir(cache.path()).relativeFilePath(file.fileName())] = file.readAll();
    }
    ASSERT_FALSE(before.empty());
    // The next run sits behind a captive portal that answers every address with its page.
    BasemapPage second(false, nullptr, nullptr, cache.path(), [](const QString&) {
        return test::TestTileServer::Reply{200, QByteArray("<html><body>請先登入旅館 Wi-Fi</body></html>")};
    });
    second.showVehicleOverTaipei();
    MapView* view = second.fakes.page.mapView();
    ASSERT_TRUE(test::spinUntil([&] { return second.layer()->coversView(view->viewport()); }, 10s));
    EXPECT_GT(second.server.requests.size(), 0u);
    QApplication::processEvents();
    const QImage shot = second.fakes.page.grab().toImage();
    test::saveScreenshot(shot, "flight_view_satellite_behind_portal.png");
    const QPoint centre = view->mapTo(&second.fakes.page, QPoint(view->width() / 4, view->height() / 4));
    EXPECT_NE(shot.pixelColor(centre), QColor::fromRgb(0xE0, 0xE0, 0xE0));
    // The good copies are still on disk, untouched.
    for (const auto& [path, bytes] : before) {
        QFile file(second.dir.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), bytes) << path.toStdString();
    }
}

TEST(BasemapFlightView, TheMainScreenDrawsTheOfflineStreetMapFromThePack) {
    DarkTheme theme;
    BasemapPage page(true);
    DroneStatus vehicle = flyingVehicle(1);
    vehicle.position->latitude = 25.03398;
    vehicle.position->longitude = 121.56446;
    LinkState link;
    link.phase = LinkPhase::connected;
    page.fakes.link->push(link);
    page.fakes.telemetry->push(stateWith({{1, vehicle}}, 1));

    MapBaseLayer* base = page.fakes.page.mapArea()->baseLayer();
    MapView* view = page.fakes.page.mapView();
    ASSERT_TRUE(test::spinUntil([&] { return base->streetLayer() != nullptr; }, 10s));
    EXPECT_EQ(base->satelliteLayer(), nullptr);
    EXPECT_EQ(page.basemap->state().shown(), BasemapKind::streetOffline);
    ASSERT_TRUE(test::spinUntil([&] { return base->streetLayer()->coversView(view->viewport()); }, 10s));
    test::spinFor(300ms);
    const QImage shot = page.fakes.page.grab().toImage();
    test::saveScreenshot(shot, "flight_view_street.png");
    QMenu* menu = page.fakes.page.basemapMenuButton()->basemapMenu();
    menu->popup(page.fakes.page.basemapMenuButton()->mapToGlobal(QPoint(0, 40)));
    QApplication::processEvents();
    test::saveScreenshot(menu->grab().toImage(), "basemap_menu_street.png");
    EXPECT_TRUE(page.fakes.page.basemapMenuButton()->row(BasemapKind::streetOffline)->isMarked());
    menu->close();
}

// While the globe covers the map, the satellite layer is gone and asks for no tiles (a metered
// field link pays for each); back on the satellite map, tiles come again.
TEST(BasemapFlightView, NoSatelliteTilesAreFetchedWhileTheGlobeIsShown) {
    DarkTheme theme;
    testing_support::FakeScene scene;
    testing_support::PlainViewBuilder view;
    BasemapPage page(false, &scene, &view);
    ASSERT_TRUE(test::spinUntil([&] { return page.fakes.page.mapArea()->globeArea() != nullptr; }));
    LinkState link;
    link.phase = LinkPhase::connected;
    page.fakes.link->push(link);
    DroneStatus vehicle = flyingVehicle(1);
    for (int step = 0; step < 30; ++step) {
        // A vehicle crossing the city, so a 2D map would keep reaching new tiles.
        vehicle.position->latitude = 25.03398 + step * 0.002;
        vehicle.position->longitude = 121.56446 + step * 0.002;
        page.fakes.telemetry->push(stateWith({{1, vehicle}}, 1));
        test::spinFor(20ms);
    }
    EXPECT_EQ(page.layer(), nullptr);
    EXPECT_EQ(page.server.requests.size(), 0u);
    EXPECT_FALSE(scene.vehicles.empty());

    page.basemap->add(BasemapSelected{BasemapKind::satelliteOnline});
    ASSERT_TRUE(test::spinUntil([&] { return page.layer() != nullptr; }));
    EXPECT_TRUE(test::spinUntil([&] { return !page.server.requests.empty(); }, 10s));
}

QCoro::Task<std::shared_ptr<const StreetStyle>> brokenStyle() {
    throw StreetStyleError("unexpected end of input");
    co_return std::shared_ptr<const StreetStyle>();
}

class EmptyArchive final : public VectorTileArchive {
  public:
    int minZoom() const override { return 0; }
    int maxZoom() const override { return 14; }
    std::optional<QByteArray> tile(int, int, int) const override { return std::nullopt; }
};

// A street style that cannot be loaded goes to the error report, saying what was being loaded;
// the satellite map stays, and the style is not asked for again.
TEST(BasemapFlightView, AStreetStyleThatFailsToLoadIsReportedAndTheSatelliteMapStays) {
    std::vector<ErrorReport> reports;
    const ErrorReporter previous = setErrorReporter([&](const ErrorReport& report) { reports.push_back(report); });
    int loads = 0;
    BasemapState street;
    street.selected = BasemapKind::streetOffline;
    street.streetMap = std::make_shared<EmptyArchive>();
    auto basemap = std::make_shared<test::FakeBasemapHolder>(street);
    QTemporaryDir dir;
    auto source = std::make_shared<XyzTileSource>(QStringLiteral("mapbox-satellite-streets-v12"),
                                                  QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}"), 19);
    auto getMapTile = std::make_shared<GetMapTile>(std::make_shared<TileCacheRepositoryImpl>(
        std::make_shared<TileCacheLocalDataSource>(dir.filePath(QStringLiteral("tile_cache"))),
        std::make_shared<TileRemoteDataSource>()));
    MapView view;
    MapBaseLayer layer(&view, basemap, SatelliteTiles{source, getMapTile}, nullptr, [&loads] {
        ++loads;
        return brokenStyle();
    });
    test::spinFor(50ms);
    basemap->put(street);  // the same choice again
    StreetMapDownload download;
    street.streetMapDownload = download;
    basemap->put(street);
    test::spinFor(50ms);
    setErrorReporter(previous);

    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].context, QStringLiteral("while loading assets/map_styles/osm_light_zh_hant.json"));
    EXPECT_EQ(reports[0].exception, QStringLiteral("unexpected end of input"));
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(layer.streetLayer(), nullptr);
    EXPECT_NE(layer.satelliteLayer(), nullptr);
    EXPECT_EQ(view.attribution(), QStringLiteral("© Mapbox © OpenStreetMap"));
}

// The zoom buttons and the base-map switcher stand centred on the map's left edge, and move up
// only as far as they must to stay clear of the instruments in the bottom-left corner.
TEST(BasemapFlightView, TheMapControlsStayClearOfTheInstruments) {
    DarkTheme theme;
    BasemapPage page;
    MapPage& screen = page.fakes.page;
    for (const QSize size : {QSize(1280, 720), QSize(1920, 1080), QSize(1024, 600)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        screen.resize(size);
        QApplication::processEvents();
        MapArea* area = screen.mapArea();
        ASSERT_NE(area->basemapSwitcher(), nullptr);
        ASSERT_TRUE(area->basemapSwitcher()->isVisible());
        const auto onPage = [&](QWidget* w) { return QRect(w->mapTo(&screen, QPoint(0, 0)), w->size()); };
        const QRect zoom = onPage(area->zoomButtons());
        const QRect switcher = onPage(area->basemapSwitcher());
        const QRect instruments = onPage(screen.instruments());
        const QRect map = onPage(area);
        EXPECT_EQ(switcher.top(), zoom.bottom() + 1 + 8);
        EXPECT_FALSE(zoom.intersects(instruments));
        EXPECT_LE(switcher.bottom() + 8, instruments.top() - 1);
        EXPECT_GE(zoom.top(), map.top() + 8);
        if (size.height() == 1080) {
            // Room enough: the column is centred on the left edge.
            EXPECT_NEAR((zoom.top() + switcher.bottom()) / 2.0, map.center().y(), 1.0);
        }
    }
    screen.resize(1280, 720);
    QApplication::processEvents();
    test::saveScreenshot(screen.grab().toImage(), "flight_view_map_controls_1280x720.png");
}

TEST(BasemapFlightView, TheSettingsSectionShowsTheChoice) {
    DarkTheme theme;
    QTemporaryDir dir;
    auto repository = std::make_shared<BasemapRepositoryImpl>(
        std::make_shared<BasemapLocalDataSource>(dir.filePath(QStringLiteral("preferences.ini"))));
    auto basemap = std::make_shared<BasemapBloc>(
        std::make_shared<DownloadOfflineStreetMap>(repository),
        std::make_shared<GetSelectedBasemap>(repository), std::make_shared<OpenOfflineStreetMap>(repository),
        std::make_shared<SelectBasemap>(repository), Globe3dIssue::unsupportedPlatform);
    basemap->add(BasemapStarted{});
    BasemapSettingsSection section(basemap);
    section.resize(620, section.sizeHint().height());
    section.show();
    test::spinFor(100ms);
    test::saveScreenshot(section.grab().toImage(), "basemap_settings_section.png");
    EXPECT_FALSE(section.notice()->isHidden());
    basemap->close();
}

}  // namespace
}  // namespace kestrix
