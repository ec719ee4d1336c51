#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "core/stream.h"
#include "maps/scene_3d.h"
#include "mission/geo_coordinate.h"

namespace kestrix {

// The globe as the 3D map area sees it: lists to show, a camera to steer, and the operator's
// clicks, taps and drags back as events.
class MapScene3D {
  public:
    virtual ~MapScene3D() = default;

    virtual void setVehicles(std::vector<Scene3DVehicle> vehicles) = 0;
    virtual void setMarkers(std::vector<Scene3DMarker> markers) = 0;
    virtual void setPolylines(std::vector<Scene3DPolyline> polylines) = 0;
    // None and an unchanged reference are ignored.
    virtual void setGroundReference(std::optional<GeoCoordinate> reference) = 0;
    // None stops following.
    virtual void followVehicle(std::optional<int> systemId) = 0;
    // +1 one step in, -1 one step out.
    virtual void zoom(int steps) = 0;
    virtual Stream<Scene3DEvent> events() const = 0;
};

// Makes the embedded globe view that shows a scene.
class EmbeddedViewBuilder {
  public:
    virtual ~EmbeddedViewBuilder() = default;
    virtual QWidget* build(QWidget* parent) = 0;
};

}  // namespace kestrix
