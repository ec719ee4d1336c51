#pragma once

#include "maps/map_scene_3d.h"

namespace kestrix {

class CesiumAssetServer;
class CesiumWebViewMapScene;

// Makes the globe's web view for the flight view; every view binds the one scene.
class CesiumWebViewHost final : public EmbeddedViewBuilder {
  public:
    CesiumWebViewHost(CesiumWebViewMapScene& scene, CesiumAssetServer& server);
    QWidget* build(QWidget* parent) override;

  private:
    CesiumWebViewMapScene& _scene;
    CesiumAssetServer& _server;
};

}  // namespace kestrix
