/*
 * Draws a complete map view with tiles, lines, painted markers and a widget marker into one image,
 * hands it on for saving and checks a few chosen spots in it. Positions are picked in screen
 * pixels and turned into coordinates through the view, so the places to check follow from the
 * numbers in the test. The helpers build the painted markers.
 */
#include "maps/map_view.h"
#include "maps/marker_layer.h"
#include "maps/polyline_layer.h"
#include "maps/raster_tile_layer.h"
#include "numbered_tile_provider.h"
#include "screenshot_support.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace kestrix {
namespace {

// Written as 0xAARRGGBB. The alpha must be FF, because pixel() on an RGB32 image reports full
// opacity and the checks compare the whole value.
constexpr QRgb kRoute = 0xFFFFE000;
constexpr QRgb kWaypoint = 0xFF000000;

MapMarker* waypoint(const GeoCoordinate& at, int number) {
    auto* marker = new MapMarker(at, QSizeF(48, 48));
    marker->setDraggable(true);
    marker->setPainter([number](QPainter& painter, const QRectF& box, const MapViewport&) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        // The disc of 32 pixels sits in the middle of the 48 pixel box, which leaves a margin of 8
        // on each side.
        const QRectF disc(box.center() - QPointF(16, 16), QSizeF(32, 32));
        painter.setPen(QPen(QColor(kRoute), 2.5));
        painter.setBrush(QColor(kWaypoint));
        // Half the pen width of 2.5 lies outside the drawn path, so the ellipse is shrunk by 1.25
        // to keep the ring within the 32 pixels.
        painter.drawEllipse(disc.adjusted(1.25, 1.25, -1.25, -1.25));
        QFont font;
        font.setPixelSize(16);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(disc, Qt::AlignCenter, QString::number(number));
    });
    return marker;
}

MapMarker* arrow(const GeoCoordinate& at, double headingDegrees) {
    auto* marker = new MapMarker(at, QSizeF(64, 64));
    marker->setPainter([headingDegrees](QPainter& painter, const QRectF& box, const MapViewport& viewport) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.translate(box.center());
        // Adding the map's rotation keeps the arrow on its compass heading when the map is turned.
        painter.rotate(headingDegrees + viewport.camera().rotation);
        QPainterPath path;
        // Screen y grows downwards, so the tip at -20 points up and a heading of 0 faces north on
        // an unturned map.
        path.moveTo(0, -20);
        path.lineTo(17, 17);
        path.lineTo(0, 8);
        path.lineTo(-17, 17);
        path.closeSubpath();
        painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(QColor(0xFF, 0x38, 0x60));
        painter.drawPath(path);
    });
    return marker;
}

// The view as an operator sees it: numbered tiles, a route with a dashed outline beside it,
// two waypoints, a vehicle and a widget marker. Saved as map_view.png into
// KESTRIX_SCREENSHOT_DIR when that is set.
TEST(MapViewScreenshotTest, TilesLinesAndMarkersDrawWhereTheyBelong) {
    MapView view;
    view.resize(900, 560);
    view.setCamera(MapCamera{{25.03398, 121.56446}, 15.3, 0.0});
    view.setAttribution(QStringLiteral("© Mapbox © OpenStreetMap"));

    RasterTileLayer tiles(new testing::NumberedTileProvider(19));
    PolylineLayer lines;
    MarkerLayer markers;
    // The lines go in after the tiles and the markers last; the route's pixel is checked below and
    // must not be covered by a tile.
    view.addLayer(&tiles);
    view.addLayer(&lines);
    view.addLayer(&markers);

    // Size and camera have to be set before this, since toCoordinate() depends on both.
    const GeoCoordinate a = view.toCoordinate({180, 420});
    const GeoCoordinate b = view.toCoordinate({430, 160});
    const GeoCoordinate c = view.toCoordinate({720, 380});
    MapPolyline route;
    route.points = {a, b, c};
    route.color = QColor::fromRgba(kRoute);
    route.width = 3.0;
    MapPolyline outline;
    // The first corner is repeated at the end to close the rectangle.
    outline.points = {view.toCoordinate({560, 120}), view.toCoordinate({820, 120}),
                      view.toCoordinate({820, 260}), view.toCoordinate({560, 260}),
                      view.toCoordinate({560, 120})};
    outline.color = QColor(0x00, 0xD4, 0xFF);
    outline.width = 3.0;
    outline.dashPattern = {12, 8};
    lines.setPolylines({route, outline});

    markers.addMarker(waypoint(b, 2));
    markers.addMarker(waypoint(c, 3));
    markers.addMarker(arrow(a, 45.0));
    auto* label = new QLabel(QStringLiteral("Home"));
    label->setStyleSheet(QStringLiteral("background: #2E7D32; color: white; padding: 2px 6px;"));
    label->adjustSize();
    auto* home = new MapMarker;
    home->setWidget(label);
    // The point lies at the middle of the widget's bottom edge, so the label stands on y = 480.
    home->setAlignment(Qt::AlignBottom | Qt::AlignHCenter);
    home->setCoordinate(view.toCoordinate({300, 480}));
    markers.addMarker(home);

    view.show();
    const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    test::saveScreenshot(image, "map_view.png");

    // The route between two markers, a waypoint's dark disc beside its number, the dashed
    // outline's first dash, the widget above its point.
    const QPointF onRoute = (view.toScreen(b) + view.toScreen(c)) / 2.0;
    // Halfway between (430, 160) and (720, 380) is (575, 270), clear of both waypoint discs and of
    // the outline's lower edge at y = 260.
    EXPECT_EQ(image.pixel(onRoute.toPoint()), kRoute);
    // Nine pixels left of the centre is within the disc's radius of 16 but beside the digit.
    EXPECT_EQ(image.pixel((view.toScreen(c) + QPointF(-9, 0)).toPoint()), kWaypoint);
    // The outline starts at x = 560 with a dash of 12 pixels, so 566 is the middle of that dash.
    EXPECT_EQ(image.pixel(QPoint(566, 120)), QColor(0x00, 0xD4, 0xFF).rgb());
    // QRect::bottom() is the last row inside the rectangle, so the edge itself is one further
    // down.
    EXPECT_EQ(label->geometry().bottom() + 1, 480);
}

}  // namespace
}  // namespace kestrix
