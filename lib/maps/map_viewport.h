#pragma once

#include "maps/map_camera.h"
#include "mission/geo_coordinate.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

namespace kestrix {

// A camera on a view of a given size, with the conversions between coordinates, world pixels
// and screen points. Three frames are involved:
//  - world pixels: Web Mercator scaled to the camera's zoom (the world is worldSize() wide);
//  - the map frame: world pixels shifted so that the camera's centre lies in the middle of
//    the view, not yet rotated; tiles and lines are laid out here;
//  - the screen: the map frame turned by the camera's rotation about the middle of the view.
class MapViewport {
public:
    MapViewport() = default;
    MapViewport(const MapCamera& camera, const QSizeF& size);

    const MapCamera& camera() const { return m_camera; }
    QSizeF size() const { return m_size; }
    QPointF viewCenter() const { return {m_size.width() / 2.0, m_size.height() / 2.0}; }
    double worldSize() const { return m_worldSize; }

    // World pixel = unit world point × worldSize(); map frame = world pixel + mapFrameOrigin().
    QPointF mapFrameOrigin() const { return m_origin; }

    QPointF toScreen(const GeoCoordinate& coordinate) const;
    GeoCoordinate toCoordinate(const QPointF& screen) const;

    QPointF toMapFrame(const GeoCoordinate& coordinate) const;
    QPointF mapFrameToScreen(const QPointF& point) const;
    QPointF screenToMapFrame(const QPointF& point) const;

    // Turns the map frame into screen points; identity when the camera is not rotated.
    QTransform mapFrameTransform() const;
    // The part of the map frame that the view shows: the screen's rectangle turned back,
    // as its bounding box.
    QRectF visibleMapFrame() const;

    // The camera that puts `coordinate` at the screen point `screen` with the given zoom and
    // rotation (the point under a finger stays under it while the finger pans or zooms).
    MapCamera cameraWithCoordinateAt(const GeoCoordinate& coordinate, const QPointF& screen, double zoom,
                                     double rotation) const;

private:
    QPointF rotate(const QPointF& v, double sinSign) const;

    MapCamera m_camera;
    QSizeF m_size;
    double m_worldSize = 256.0;
    QPointF m_origin;
    double m_cos = 1.0;
    double m_sin = 0.0;
};

}  // namespace kestrix
