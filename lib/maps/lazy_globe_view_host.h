#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "maps/map_scene_3d.h"

namespace kestrix {

class CesiumAssetServer;
class CesiumWebViewMapScene;

// The globe's web-view host, loaded with the web engine only when the first globe view is
// built: the engine's libraries cost the start-up more than everything else, and most runs
// never show the globe. When the library cannot be loaded, every view stays an empty black
// area and reports the failure to the scene as a failed page load, which ends the globe.
class LazyGlobeViewHost final : public EmbeddedViewBuilder {
  public:
    // The library beside the application library, and the function in it that makes the host.
    static constexpr const char* kLibrary = "libkestrix_globe_view.so";
    static constexpr const char* kEntry = "kestrix_globe_view_host";
    using Entry = EmbeddedViewBuilder* (*)(CesiumWebViewMapScene* scene, CesiumAssetServer* server);

    LazyGlobeViewHost(CesiumWebViewMapScene& scene, CesiumAssetServer& server, QString library = kLibrary);
    ~LazyGlobeViewHost() override;

    QWidget* build(QWidget* parent) override;
    bool isLoaded() const { return _host != nullptr; }

  private:
    void load();

    CesiumWebViewMapScene& _scene;
    CesiumAssetServer& _server;
    QString _library;
    std::unique_ptr<EmbeddedViewBuilder> _host;
    std::optional<QString> _loadError;
};

}  // namespace kestrix
