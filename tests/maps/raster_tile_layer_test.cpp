#include "maps/raster_tile_layer.h"
#include "maps/web_mercator.h"
#include "numbered_tile_provider.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSet>

namespace kestrix {
namespace {

using testing::NumberedTileProvider;

// The camera on the middle of a tile.
MapCamera onTileMiddle(const TileId& id, double zoom) {
    const double count = std::exp2(id.z);
    return MapCamera{web_mercator::unproject(QPointF((id.x + 0.5) / count, (id.y + 0.5) / count)), zoom, 0.0};
}

QSet<TileId> block(int z, int x0, int x1, int y0, int y1) {
    QSet<TileId> ids;
    for (int x = x0; x <= x1; ++x) {
        for (int y = y0; y <= y1; ++y) {
            ids.insert({z, x, y});
        }
    }
    return ids;
}

QSet<TileId> asSet(const std::vector<TileId>& ids) { return QSet<TileId>(ids.begin(), ids.end()); }

QRgb rgbOf(const TileId& id) { return NumberedTileProvider::colorFor(id).rgb(); }

QImage render(RasterTileLayer& layer, const MapViewport& viewport) {
    QImage image(viewport.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    layer.paint(painter, viewport);
    return image;
}

class RasterTileLayerTest : public ::testing::Test {
  protected:
    // A 300 × 300 view on the middle of tile 10/300/400 sees tiles 299..301 × 399..401.
    const QSizeF size{300, 300};
    const MapCamera camera = onTileMiddle({10, 300, 400}, 10.0);
};

TEST_F(RasterTileLayerTest, AsksForExactlyTheVisibleTilesAndTheMarginNearestFirst) {
    auto* provider = new NumberedTileProvider(19, false);
    RasterTileLayer layer(provider);
    layer.updateViewport(MapViewport(camera, size));

    EXPECT_EQ(asSet(provider->requests), block(10, 298, 302, 398, 402));
    EXPECT_EQ(provider->requests.size(), 25u);  // each once
    EXPECT_EQ(provider->requests.front(), (TileId{10, 300, 400}));

    // Without a margin, only the visible ones.
    auto* bare = new NumberedTileProvider(19, false);
    RasterTileLayer tight(bare);
    tight.setMargin(0);
    tight.updateViewport(MapViewport(camera, size));
    EXPECT_EQ(asSet(bare->requests), block(10, 299, 301, 399, 401));
}

TEST_F(RasterTileLayerTest, PanAsksOnlyForNewTilesAndCancelsThoseLeftBehind) {
    auto* provider = new NumberedTileProvider(19, false);
    RasterTileLayer layer(provider);
    const MapViewport start(camera, size);
    layer.updateViewport(start);
    provider->answerAll();
    provider->requests.clear();

    // Two tiles east: columns 303 and 304 come in; 298 and 299 drop out of the margin.
    const MapCamera east = start.cameraWithCoordinateAt(camera.center, QPointF(150 - 512, 150), 10.0, 0.0);
    layer.updateViewport(MapViewport(east, size));
    EXPECT_EQ(asSet(provider->requests), block(10, 303, 304, 398, 402));
    EXPECT_TRUE(provider->cancels.empty());  // nothing was pending

    // Further east before they arrive: the pending tiles out of reach are cancelled.
    const MapCamera farther =
        start.cameraWithCoordinateAt(camera.center, QPointF(150 - 4096, 150), 10.0, 0.0);
    layer.updateViewport(MapViewport(farther, size));
    EXPECT_EQ(asSet(provider->cancels), block(10, 303, 304, 398, 402));
}

TEST_F(RasterTileLayerTest, RotatedViewAsksForTheTilesUnderItsTurnedCorners) {
    auto* provider = new NumberedTileProvider(19, false);
    RasterTileLayer layer(provider);
    layer.setMargin(0);
    MapCamera turned = camera;
    turned.rotation = 45.0;
    // The turned 300 × 300 square reaches 212 pixels from the middle along the axes.
    layer.updateViewport(MapViewport(turned, size));
    EXPECT_EQ(asSet(provider->requests), block(10, 299, 301, 399, 401));
    layer.updateViewport(MapViewport(turned, QSizeF(600, 600)));
    EXPECT_TRUE(asSet(provider->requests).contains(block(10, 298, 302, 398, 402)));
}

TEST_F(RasterTileLayerTest, OverzoomDrawsTheDeepestNativeTileScaledUp) {
    auto* provider = new NumberedTileProvider(19);
    RasterTileLayer layer(provider);
    const TileId native{19, 438000, 224000};
    const double count = std::exp2(19);
    // At zoom 21 a zoom-19 tile spans 1024 pixels; look at its upper left quarter.
    const GeoCoordinate inside =
        web_mercator::unproject(QPointF((native.x + 0.2) / count, (native.y + 0.3) / count));
    const MapViewport viewport(MapCamera{inside, 21.0, 0.0}, QSizeF(600, 200));
    layer.updateViewport(viewport);

    // The view reaches into the western neighbour only; plus the margin.
    EXPECT_EQ(asSet(provider->requests), block(19, native.x - 2, native.x + 1, native.y - 1, native.y + 1));

    const QImage image = render(layer, viewport);
    // The tile's western edge lies 0.2 × 1024 = 204.8 pixels left of the middle (x = 95.2;
    // unscaled it would be at 249); its one-pixel frame is four pixels wide there.
    EXPECT_EQ(image.pixel(110, 100), rgbOf(native));
    EXPECT_EQ(image.pixel(590, 5), rgbOf(native));
    EXPECT_EQ(image.pixel(80, 100), rgbOf({19, native.x - 1, native.y}));
}

TEST_F(RasterTileLayerTest, LoadingTileShowsItsLoadedParentThenAPlaceholder) {
    auto* provider = new NumberedTileProvider(19, false);
    RasterTileLayer layer(provider);
    layer.setPlaceholderColor(QColor(1, 2, 3));
    layer.updateViewport(MapViewport(camera, size));
    provider->answer({10, 300, 400});

    // One step deeper on the same spot: the new tiles are still loading.
    const MapViewport deeper(MapCamera{camera.center, 11.0, 0.0}, size);
    layer.updateViewport(deeper);
    ASSERT_TRUE(provider->held.contains(TileId{11, 601, 801}));
    QImage image = render(layer, deeper);
    // Away from the number written in the parent's middle.
    EXPECT_EQ(image.pixel(60, 60), rgbOf({10, 300, 400}));

    // Far away, with nothing loaded near: the placeholder.
    const MapViewport away(MapCamera{{-40.0, -60.0}, 11.0, 0.0}, size);
    layer.updateViewport(away);
    image = render(layer, away);
    EXPECT_EQ(image.pixelColor(150, 150), QColor(1, 2, 3));

    // Once it arrives the tile itself is drawn.
    provider->answerAll();
    image = render(layer, away);
    EXPECT_NE(image.pixelColor(150, 150), QColor(1, 2, 3));
}

TEST_F(RasterTileLayerTest, FailedTileIsAskedAgainOnlyAfterItLeftTheViewAndCameBack) {
    auto* provider = new NumberedTileProvider(19);
    provider->failing.insert({10, 300, 400});
    RasterTileLayer layer(provider);
    layer.setPlaceholderColor(QColor(1, 2, 3));
    const MapViewport viewport(camera, size);
    layer.updateViewport(viewport);
    const QImage image = render(layer, viewport);
    EXPECT_EQ(image.pixelColor(150, 150), QColor(Qt::white));  // nothing drawn, no placeholder

    auto countOf = [provider](const TileId& id) {
        return std::count(provider->requests.begin(), provider->requests.end(), id);
    };
    // A small pan keeps it in view: not asked again.
    layer.updateViewport(
        MapViewport(viewport.cameraWithCoordinateAt(camera.center, {160, 150}, 10, 0), size));
    EXPECT_EQ(countOf({10, 300, 400}), 1);
    // Away and back: asked again.
    layer.updateViewport(MapViewport(MapCamera{{-40.0, -60.0}, 10.0, 0.0}, size));
    layer.updateViewport(viewport);
    EXPECT_EQ(countOf({10, 300, 400}), 2);
}

TEST_F(RasterTileLayerTest, CacheStaysWithinItsLimitAndAsksAgainForEvictedTiles) {
    auto* provider = new NumberedTileProvider(19);
    RasterTileLayer layer(provider);
    layer.setCacheLimit(4 * 256 * 256 * 4);
    const MapViewport viewport(camera, size);
    layer.updateViewport(viewport);
    EXPECT_LE(layer.cachedTileCount(), 4);

    // The middle tile came first and was pushed out by later ones; coming back asks again.
    provider->requests.clear();
    layer.updateViewport(MapViewport(MapCamera{{-40.0, -60.0}, 10.0, 0.0}, size));
    layer.updateViewport(viewport);
    EXPECT_TRUE(asSet(provider->requests).contains(TileId{10, 300, 400}));
}

TEST_F(RasterTileLayerTest, HiddenLayerCancelsItsRequestsAndAsksNoMore) {
    auto* provider = new NumberedTileProvider(19, false);
    RasterTileLayer layer(provider);
    layer.updateViewport(MapViewport(camera, size));
    layer.setVisible(false);
    EXPECT_EQ(provider->cancels.size(), 25u);
    provider->requests.clear();
    layer.updateViewport(MapViewport(MapCamera{camera.center, 12.0, 0.0}, size));
    EXPECT_TRUE(provider->requests.empty());
    layer.setVisible(true);
    EXPECT_FALSE(provider->requests.empty());
}

TEST_F(RasterTileLayerTest, TurnedViewShowsTilesThatArriveAndFollowsTheCamera) {
    auto* provider = new NumberedTileProvider(19, false);
    RasterTileLayer layer(provider);
    layer.setPlaceholderColor(QColor(1, 2, 3));
    MapCamera turned = camera;
    turned.rotation = 45.0;
    const MapViewport viewport(turned, size);
    layer.updateViewport(viewport);
    EXPECT_EQ(render(layer, viewport).pixel(60, 150), QColor(1, 2, 3).rgb());
    provider->answerAll();
    // Left of the middle of a view turned by 45°, still tile 10/300/400.
    EXPECT_EQ(render(layer, viewport).pixel(60, 150), rgbOf({10, 300, 400}));

    // The tile's middle moved to (60, 60); 190 pixels east of it along the turned rows lies
    // its eastern neighbour.
    const MapViewport moved(viewport.cameraWithCoordinateAt(camera.center, {150 - 90, 150 - 90}, 10.0, 45.0),
                            size);
    layer.updateViewport(moved);
    provider->answerAll();
    EXPECT_EQ(render(layer, moved).pixel(60, 150), rgbOf({10, 300, 400}));
    EXPECT_EQ(render(layer, moved).pixel(240, 150), rgbOf({10, 301, 400}));
}

TEST_F(RasterTileLayerTest, ATurnedMapDraggedFarShowsWhatAFreshViewShows) {
    auto* provider = new NumberedTileProvider(19, false);
    RasterTileLayer layer(provider);
    MapCamera turned = camera;
    turned.rotation = 30.0;
    MapViewport viewport(turned, size);
    layer.updateViewport(viewport);
    provider->answerAll();
    render(layer, viewport);
    // 7 by 5 pixels a frame, 80 frames: the kept tiles are shifted many times, and leave the
    // tiles first drawn far behind.
    for (int frame = 0; frame < 80; ++frame) {
        viewport =
            MapViewport(viewport.cameraWithCoordinateAt(viewport.camera().center,
                                                        viewport.viewCenter() + QPointF(7, 5), 10.0, 30.0),
                        size);
        layer.updateViewport(viewport);
        provider->answerAll();
        render(layer, viewport);
    }
    const QImage dragged = render(layer, viewport);

    auto* freshProvider = new NumberedTileProvider(19, false);
    RasterTileLayer fresh(freshProvider);
    fresh.updateViewport(viewport);
    freshProvider->answerAll();
    const QImage expected = render(fresh, viewport);
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            differing += dragged.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
        }
    }
    // At most a pixel's rounding along the tile edges.
    EXPECT_LT(differing, expected.width() * expected.height() / 100) << differing;
}

TEST_F(RasterTileLayerTest, CoversTheViewOnlyOnceEveryVisibleTileIsLoadedAndOpaque) {
    auto* provider = new NumberedTileProvider(19, false);
    RasterTileLayer layer(provider);
    const MapViewport viewport(camera, size);
    layer.updateViewport(viewport);
    EXPECT_FALSE(layer.coversView(viewport));  // still loading
    provider->answerAll();
    EXPECT_TRUE(layer.coversView(viewport));

    MapCamera turned = camera;
    turned.rotation = 10.0;
    EXPECT_FALSE(layer.coversView(MapViewport(turned, size)));
    // At zoom 0 the world is smaller than the view.
    const MapViewport whole(MapCamera{{0.0, 0.0}, 0.0, 0.0}, size);
    layer.updateViewport(whole);
    provider->answerAll();
    EXPECT_FALSE(layer.coversView(whole));
}

}  // namespace
}  // namespace kestrix
