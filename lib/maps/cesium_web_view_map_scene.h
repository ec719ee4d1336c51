#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "maps/cesium_page_controller.h"
#include "maps/cesium_protocol.h"
#include "maps/map_scene_3d.h"

namespace kestrix {

// The globe scene over the globe page. Keeps the last state it was given and sends all of it
// again whenever the page reports that it is ready (first load, reload, renderer restart).
class CesiumWebViewMapScene final : public MapScene3D {
  public:
    explicit CesiumWebViewMapScene(QString ionToken);
    ~CesiumWebViewMapScene() override;

    void setVehicles(std::vector<Scene3DVehicle> vehicles) override;
    void setMarkers(std::vector<Scene3DMarker> markers) override;
    void setPolylines(std::vector<Scene3DPolyline> polylines) override;
    void setGroundReference(std::optional<GeoCoordinate> reference) override;
    void followVehicle(std::optional<int> systemId) override;
    void zoom(int steps) override;
    Stream<Scene3DEvent> events() const override { return _events.stream(); }

    void attach(CesiumPageController* controller);
    void detach();
    void reportPageLoadFailed(const QString& description);

    bool isReady() const { return _ready; }
    CesiumPageController* controller() const { return _controller; }

  private:
    void send(const CesiumMessage& message, std::function<void()> done = {});
    void onHandler(CesiumPageController* from, const QString& name, const nlohmann::json& arguments);
    void onMapReady();
    void resendStep(int step);
    void raise(const Scene3DEvent& event);

    QString _ionToken;
    StreamController<Scene3DEvent> _events{StreamOptions{.broadcast = true, .sync = true}};
    CesiumPageController* _controller = nullptr;
    bool _ready = false;
    std::optional<GeoCoordinate> _groundReference;
    std::vector<Scene3DVehicle> _vehicles;
    std::vector<Scene3DMarker> _markers;
    std::vector<Scene3DPolyline> _polylines;
    std::optional<int> _followId;
    // Script completions outlive nothing: they check this before touching the scene.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace kestrix
