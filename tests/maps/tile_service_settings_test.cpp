/*
 * Stores service preferences in a temporary file, reads them back as tile service settings, and
 * checks the satellite tile URLs built from them. The same settings object runs from the stored
 * text to the finished URL, so an error in reading also shows in the URL checks further down.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/preferences.h"
#include "maps/tile_service_settings.h"

namespace kestrix {
namespace {

TEST(TileServiceSettings, TheServicesSectionGivesTheSatelliteAddress) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("preferences.ini"));
    // Nothing has been written yet, so a file that does not exist must read as default settings.
    EXPECT_EQ(readTileServiceSettings(file), TileServiceSettings{});
    // The blanks around the tile host and the ion token must be trimmed on reading; the other two
    // values must come back unchanged.
    Preferences(file).write(
        {Preferences::text(QStringLiteral("services/tile_host"), QStringLiteral(" tiles.example.com ")),
         Preferences::text(QStringLiteral("services/tile_access_token"), QStringLiteral("pk.a&b=c")),
         Preferences::text(QStringLiteral("services/map_pack_host"), QStringLiteral("packs.example.com:8080")),
         Preferences::text(QStringLiteral("services/cesium_ion_token"), QStringLiteral(" ion-token "))});
    const TileServiceSettings settings = readTileServiceSettings(file);
    EXPECT_EQ(settings,
              (TileServiceSettings{QStringLiteral("tiles.example.com"), QStringLiteral("pk.a&b=c"),
                                   QStringLiteral("packs.example.com:8080"), QStringLiteral("ion-token")}));

    const auto source = satelliteTileSource(settings);
    EXPECT_EQ(source->id(), QStringLiteral("mapbox-satellite-streets-v12"));
    EXPECT_EQ(source->maxZoom(), 19);
    EXPECT_EQ(source->toString(), QStringLiteral("XyzTileSource(mapbox-satellite-streets-v12)"));
    // The token stays one query value whatever it holds.
    EXPECT_EQ(
        source->tileUri(TileKey{source->id(), 3, 6, 2}).toString(QUrl::FullyEncoded),
        QStringLiteral("https://tiles.example.com/styles/v1/mapbox/satellite-streets-v12/tiles/256/3/6/2@2x"
                       "?access_token=pk.a%26b%3Dc"));

    // A host that names its own scheme keeps it, while the bare one above got https. Its trailing
    // slash must not be doubled before "styles".
    const auto local = satelliteTileSource({QStringLiteral("http://127.0.0.1:8123/"), QStringLiteral("t"), {}, {}});
    EXPECT_EQ(local->tileUri(TileKey{local->id(), 1, 0, 1}).toString(),
              QStringLiteral("http://127.0.0.1:8123/styles/v1/mapbox/satellite-streets-v12/tiles/256/1/0/"
                             "1@2x?access_token=t"));

    // Without a token there is nothing to ask.
    EXPECT_TRUE(
        satelliteTileSource({QStringLiteral("tiles.example.com"), QString(), {}, {}})->urlTemplate().isEmpty());
}

}  // namespace
}  // namespace kestrix
