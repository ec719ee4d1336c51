/*
 * Converts between geographic coordinates, the unrotated map frame and screen points for one
 * camera and view size. The constructor derives the world size, origin, sine and cosine once, and
 * the conversions only read them. toScreen() goes through the map frame, and toCoordinate() undoes
 * the same steps in reverse order.
 */
#include "maps/map_viewport.h"

#include "maps/web_mercator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrix {

MapViewport::MapViewport(const MapCamera& camera, const QSizeF& size)
    : m_camera(camera), m_size(size), m_worldSize(web_mercator::worldSize(camera.zoom)) {
    // With an 800×600 view, a 1024-pixel world and a centre projecting to (0.5, 0.5), the origin
    // is (400 - 512, 300 - 512) = (-112, -212), which puts the centre at (400, 300).
    m_origin = viewCenter() - web_mercator::project(camera.center) * m_worldSize;
    const double radians = camera.rotation * std::numbers::pi / 180.0;
    m_cos = std::cos(radians);
    m_sin = std::sin(radians);
}

// Positive rotation turns clockwise on screen (y grows downwards).
QPointF MapViewport::rotate(const QPointF& v, double sinSign) const {
    // Flipping only the sine gives the inverse turn, because the cosine is the same for both
    // directions.
    const double s = m_sin * sinSign;
    return {v.x() * m_cos - v.y() * s, v.x() * s + v.y() * m_cos};
}

QPointF MapViewport::toMapFrame(const GeoCoordinate& coordinate) const {
    return web_mercator::project(coordinate) * m_worldSize + m_origin;
}

QPointF MapViewport::mapFrameToScreen(const QPointF& point) const {
    const QPointF c = viewCenter();
    return c + rotate(point - c, 1.0);
}

QPointF MapViewport::screenToMapFrame(const QPointF& point) const {
    const QPointF c = viewCenter();
    return c + rotate(point - c, -1.0);
}

QPointF MapViewport::toScreen(const GeoCoordinate& coordinate) const {
    return mapFrameToScreen(toMapFrame(coordinate));
}

GeoCoordinate MapViewport::toCoordinate(const QPointF& screen) const {
    return web_mercator::unproject((screenToMapFrame(screen) - m_origin) / m_worldSize);
}

QTransform MapViewport::mapFrameTransform() const {
    if (m_camera.rotation == 0.0) {
        return {};
    }
    const QPointF c = viewCenter();
    // Qt applies the leftmost factor first. The matrix must turn the same way as rotate(), or
    // content painted through it drifts away from points placed with toScreen().
    return QTransform::fromTranslate(-c.x(), -c.y()) * QTransform(m_cos, m_sin, -m_sin, m_cos, 0.0, 0.0) *
           QTransform::fromTranslate(c.x(), c.y());
}

QRectF MapViewport::visibleMapFrame() const {
    const QRectF screen(QPointF(0, 0), m_size);
    if (m_camera.rotation == 0.0) {
        return screen;
    }
    // At 90 degrees an 800×600 view covers x from 100 to 700 and y from -100 to 700 in the map
    // frame.
    const QPointF corners[] = {screenToMapFrame(screen.topLeft()), screenToMapFrame(screen.topRight()),
                               screenToMapFrame(screen.bottomLeft()), screenToMapFrame(screen.bottomRight())};
    double left = corners[0].x(), right = left, top = corners[0].y(), bottom = top;
    for (const QPointF& p : corners) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

MapCamera MapViewport::cameraWithCoordinateAt(const GeoCoordinate& coordinate, const QPointF& screen,
                                              double zoom, double rotation) const {
    // Under the new camera, the screen offset of `coordinate` from the middle, turned back
    // into the map frame, is its world offset from the new centre.
    const MapViewport target(MapCamera{coordinate, zoom, rotation}, m_size);
    // The target is centred on the coordinate itself, so only its world size and rotation are used
    // here.
    const QPointF offset = target.rotate(screen - viewCenter(), -1.0);
    const QPointF centerWorld = web_mercator::project(coordinate) * target.m_worldSize - offset;
    return MapCamera{web_mercator::unproject(centerWorld / target.m_worldSize), zoom, rotation};
}

}  // namespace kestrix
