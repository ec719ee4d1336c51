/*
 * Drives a vector tile layer through a subclass that records its hooks. updateViewport leads to
 * tilesNeeded and paint leads to paintTiles, and the test then compares what was stored with the
 * viewport it passed in.
 */
#include "maps/vector_tile_layer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace kestrix {
namespace {

class RecordingVectorLayer : public VectorTileLayer {
public:
    using VectorTileLayer::VectorTileLayer;

    std::vector<std::vector<TileId>> needed;
    std::vector<VisibleTile> painted;
    QTransform paintTransform;

protected:
    // One entry is added per call, so the size of needed counts the requests.
    void tilesNeeded(const std::vector<TileId>& tiles) override { needed.push_back(tiles); }
    void paintTiles(QPainter& painter, const std::vector<VisibleTile>& tiles, const MapViewport&) override {
        painted = tiles;
        paintTransform = painter.transform();
    }
};

TEST(VectorTileLayerTest, AsksForTilesWhenTheSetChangesAndPaintsInTheMapFrame) {
    RecordingVectorLayer layer(0, 14);
    const GeoCoordinate centre{25.0, 121.5};
    const MapViewport viewport(MapCamera{centre, 16.2, 30.0}, QSizeF(300, 200));
    layer.updateViewport(viewport);
    ASSERT_EQ(layer.needed.size(), 1u);
    for (const TileId& id : layer.needed[0]) {
        EXPECT_EQ(id.z, 14);  // deeper views enlarge the deepest tiles
    }

    // A pixel of pan stays within the same tiles: not asked again.
    layer.updateViewport(
        MapViewport(viewport.cameraWithCoordinateAt(centre, {151, 100}, 16.2, 30.0), QSizeF(300, 200)));
    EXPECT_EQ(layer.needed.size(), 1u);
    // Zoom 12 is within the layer's 0 to 14 range, so the tiles come from a different level than
    // before and must be requested again.
    layer.updateViewport(MapViewport(MapCamera{centre, 12.0, 30.0}, QSizeF(300, 200)));
    EXPECT_EQ(layer.needed.size(), 2u);

    QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // This is the earlier viewport at zoom 16.2, not the one last given to updateViewport.
    layer.paint(painter, viewport);
    EXPECT_EQ(layer.paintTransform, viewport.mapFrameTransform());
    ASSERT_FALSE(layer.painted.empty());
    // The tile under the middle is among those painted, its square around the middle.
    bool middle = false;
    // Tile squares are compared with the view centre directly, without applying the painter's
    // transform.
    for (const VisibleTile& tile : layer.painted) {
        middle = middle || tile.rect.contains(viewport.viewCenter());
    }
    EXPECT_TRUE(middle);
}

}  // namespace
}  // namespace kestrix
