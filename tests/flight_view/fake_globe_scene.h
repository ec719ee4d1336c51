/*
 * Records the traffic between a 3D map area and its scene without drawing anything. Each setter
 * appends its argument to its own list, so a list's size tells how often the call came and its
 * last element what the scene would show now. Events travel the other way: raise() puts one into
 * the stream that events() hands out, so a listener has to subscribe first.
 */
#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "maps/map_scene_3d.h"

namespace kestrix::testing_support {

// Counts what the area hands the scene; the test raises the page's events.
class FakeScene final : public MapScene3D {
  public:
    void setVehicles(std::vector<Scene3DVehicle> v) override { vehicles.push_back(std::move(v)); }
    void setMarkers(std::vector<Scene3DMarker> m) override { markers.push_back(std::move(m)); }
    void setPolylines(std::vector<Scene3DPolyline> p) override { polylines.push_back(std::move(p)); }
    // An empty value is recorded as well, so clearing the reference counts as a call and differs
    // from no call at all.
    void setGroundReference(std::optional<GeoCoordinate> r) override { references.push_back(r); }
    void followVehicle(std::optional<int> id) override { follows.push_back(id); }
    void zoom(int steps) override { zooms.push_back(steps); }
    Stream<Scene3DEvent> events() const override { return _events.stream(); }
    void raise(const Scene3DEvent& e) { _events.add(e); }

    std::vector<std::vector<Scene3DVehicle>> vehicles;
    std::vector<std::vector<Scene3DMarker>> markers;
    std::vector<std::vector<Scene3DPolyline>> polylines;
    std::vector<std::optional<GeoCoordinate>> references;
    std::vector<std::optional<int>> follows;
    std::vector<int> zooms;

  private:
    StreamController<Scene3DEvent> _events{StreamOptions{.broadcast = true, .sync = true}};
};

class PlainViewBuilder final : public EmbeddedViewBuilder {
  public:
    // A plain widget is enough here. Qt's parent owns it when one is given; with a null parent the
    // caller does.
    QWidget* build(QWidget* parent) override { return new QWidget(parent); }
};

}  // namespace kestrix::testing_support
