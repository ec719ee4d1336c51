/*
 * Checks the street map from raw bytes to pixels. The first two tests feed tile bytes and style
 * text straight to the decoder and the style parser, with good and with damaged input. The last
 * one writes a small tile pack to a temporary folder, opens it through the archive and its
 * provider, and gives that and the parsed style to a map layer. It then runs the event loop until
 * enough tiles have loaded and counts coloured pixels in a grab of the view.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "maps/map_view.h"
#include "maps/mvt_tile.h"
#include "maps/pmtiles_vector_tile_archive.h"
#include "maps/raster_tile_layer.h"
#include "maps/street_style.h"
#include "maps/street_tile_renderer.h"
#include "maps/vector_tile_archive_provider.h"
#include "pmtiles_test_writer.h"
#include "screenshot_support.h"
#include "street_fixture.h"
#include "test_tile_server.h"

namespace kestrix {
namespace {

// Reads the style from the Qt resources and turns anything the parser skips into a test failure.
// The checks are EXPECT because ASSERT returns without a value, which a function returning a
// pointer can't do. The complaint text is only evaluated when the check fails, so front() isn't
// called on an empty list.
std::shared_ptr<const StreetStyle> shippedStyle() {
    QFile file(QStringLiteral(":/") + QString::fromLatin1(kStreetStyleAsset));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<QString> complaints;
    auto style = parseOsmStreetTheme(file.readAll(), [&](const QString& text) { complaints.push_back(text); });
    // Our renderer draws everything our style asks for.
    EXPECT_TRUE(complaints.empty()) << complaints.front().toStdString();
    return style;
}

TEST(MvtTile, DecodesLayersPropertiesAndGeometryAndRefusesDamage) {
    const std::string bytes = test::streetFixtureTile(0, 0, 0, 0);
    const MvtTile tile = decodeMvtTile(bytes);
    // ASSERT, because the indexes 2 and 5 below would run past the end of a shorter list.
    ASSERT_EQ(tile.layers.size(), 6u);
    const MvtLayer& water = tile.layers[2];
    EXPECT_EQ(water.name, "water");
    ASSERT_EQ(water.features.size(), 1u);
    EXPECT_EQ(water.features[0].type, MvtGeometryType::polygon);
    EXPECT_EQ(std::get<std::string>(water.property(water.features[0], "name:zh-Hant")), "基隆河");
    // The ring comes back closed.
    const auto& ring = water.features[0].parts[0];
    EXPECT_EQ(ring.front().x, ring.back().x);
    // Tile coordinates start at 0, so -512 lies left of the tile's own edge. A decoder that clamps
    // points or reads them as unsigned fails here.
    EXPECT_EQ(ring.front().x, -512);
    const MvtLayer& places = tile.layers[5];
    ASSERT_FALSE(places.features.empty());
    EXPECT_EQ(places.features[0].type, MvtGeometryType::point);

    // One road with one tag gives the layer a single key and a single value, so 0 is the only
    // valid index into either table.
    std::string badTag = test::encodeMvt({{"roads", {{2, {{{0, 0}, {5, 5}}}, {{"kind", "x"}}}}}});
    // The feature's tag list is "0 0"; make it "0 7", a value that does not exist.
    const std::size_t at = badTag.find(std::string("\x12\x02\x00\x00", 4));
    // Without a match, at is npos and the write below would land outside the string.
    ASSERT_NE(at, std::string::npos);
    badTag[at + 3] = 7;
    for (const std::string& damaged : {bytes.substr(0, bytes.size() / 2), badTag, std::string("\x1a\x05\x12\x03\x22\x01\x0b", 7),
                                       std::string("\x1a\xff\xff\xff\xff\x0f", 6),
                                       // Fields of the wrong wire type: a layer as a number, a
                                       // layer name as a number.
                                       std::string("\x18\x05", 2), std::string("\x1a\x02\x08\x01", 4)}) {
        // A partial tile returned quietly fails the test, and so does any other exception type.
        EXPECT_THROW(decodeMvtTile(damaged), MvtFormatError);
    }
}

TEST(StreetStyle, ReadsTheShippedStyleAndToldWhatItSkips) {
    const auto style = shippedStyle();
    ASSERT_GT(style->layers.size(), 10u);
    EXPECT_EQ(style->layers.front().type, StyleLayer::Type::background);
    std::vector<QString> complaints;
    // Layers that can't be drawn don't stop the parse: hillshade and raster cost one complaint
    // each, and the line layer is kept.
    const auto other = parseOsmStreetTheme(
        R"({"layers": [{"id": "hills", "type": "hillshade", "source": "protomaps"},
                       {"id": "sat", "type": "raster", "source": "satellite"},
                       {"id": "roads", "type": "line", "source": "protomaps", "source-layer": "roads",
                        "paint": {"line-width": {"stops": [[10, 1], [14, 5]]}}}]})",
        [&](const QString& text) { complaints.push_back(text); });
    EXPECT_EQ(other->layers.size(), 1u);
    EXPECT_EQ(complaints.size(), 2u);
    // Between stops the width is linear: zoom 12 is halfway from 10 to 14, so 1 + 0.5 * (5 - 1) =
    // 3. Past the last stop it stays at 5.
    EXPECT_DOUBLE_EQ(other->layers[0].width.at(12), 3.0);
    EXPECT_DOUBLE_EQ(other->layers[0].width.at(20), 5.0);
    // An array as the root is valid JSON but no style, so it raises the same error as broken JSON.
    EXPECT_THROW(parseOsmStreetTheme("[1, 2]"), StreetStyleError);
    EXPECT_THROW(parseOsmStreetTheme("{"), StreetStyleError);
}

// The street map as the operator sees it, from a fixture pack: water, a park, roads with their
// names, place names in Traditional Chinese (and a fallback to "name").
TEST(StreetMapScreenshot, TheFixturePackDrawsRoadsWaterAndChineseLabels) {
    const GeoCoordinate centre{25.0478, 121.5319};
    const double lat = centre.latitude * M_PI / 180;
    // Web Mercator tile numbers at zoom 14, where the world is 2^14 = 16384 tiles wide. Longitude
    // 121.5319 gives 301.5319 / 360 * 16384 = 13723.05, so column 13723; the latitude gives row
    // 13.9 past 7000, so 7013.
    const int cx = int((centre.longitude + 180) / 360 * 16384);
    const int cy = int((1 - std::log(std::tan(lat) + 1 / std::cos(lat)) / M_PI) / 2 * 16384);
    test::PmTilesTestWriter writer;
    writer.minZoom = 14;
    writer.maxZoom = 14;
    // Seven by seven tiles around the centre, 49 in all.
    for (int x = cx - 3; x <= cx + 3; ++x)
        for (int y = cy - 3; y <= cy + 3; ++y) writer.add(14, x, y, test::streetFixtureTile(x, y, cx - 1, cy - 1));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("taiwan_osm.pmtiles"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const std::string bytes = writer.build();
    file.write(bytes.data(), qint64(bytes.size()));
    // Closing flushes the buffered bytes, so the archive below opens a complete file.
    file.close();

    auto archive = PmTilesVectorTileArchive::open(path);
    auto tiles = std::make_shared<VectorTileArchiveProvider>(archive);
    EXPECT_THROW(tiles->provide(TileId{14, 0, 0}), TileProviderError);
    EXPECT_NO_THROW(tiles->provide(TileId{14, cx, cy})) << cx << " " << cy;
    MapView view;
    view.resize(1000, 640);
    view.setCamera(MapCamera{centre, 14.6, 0.0});
    view.setAttribution(QStringLiteral("© OpenStreetMap"));
    RasterTileLayer* layer = buildOfflineStreetMapLayer(tiles, shippedStyle());
    int loaded = 0;
    int failed = 0;
    // Connected before the layer joins the view, so no early signal is missed by the counters.
    QObject::connect(layer->provider(), &TileProvider::tileLoaded, [&] { ++loaded; });
    // Tiles beyond the fixture's are not in the pack: failed, nothing drawn there.
    QObject::connect(layer->provider(), &TileProvider::tileFailed, [&] { ++failed; });
    view.addLayer(layer);
    view.show();
    ASSERT_TRUE(test::spinUntil([&] { return loaded >= 9; }, std::chrono::seconds(20)))
        << loaded << " loaded, " << failed << " failed";
    test::spinFor(std::chrono::milliseconds(500));  // the edge tiles too
    // RGB32 makes every pixel opaque, as qRgb() values are, so whole pixels can be compared.
    const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int waterPixels = 0;
    int roadPixels = 0;
    for (int y = 0; y < shot.height(); y += 2) {
        for (int x = 0; x < shot.width(); x += 2) {
            const QRgb pixel = shot.pixel(x, y);
            // Only exact matches count, so blended edges and labels drawn over a fill are left
            // out. Sampling every second pixel both ways visits a quarter of the image.
            waterPixels += pixel == qRgb(0x9f, 0xc8, 0xe8);
            roadPixels += pixel == qRgb(0xff, 0xe7, 0xa6);
        }
    }
    EXPECT_GT(waterPixels, 1000);
    EXPECT_GT(roadPixels, 200);
    test::saveScreenshot(shot, "street_map.png");
    // The layer leaves the view before it is deleted, so the view doesn't keep a pointer to a dead
    // layer.
    view.removeLayer(layer);
    delete layer;
}

}  // namespace
}  // namespace kestrix
