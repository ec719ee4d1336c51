#pragma once

#include <QUrl>
#include <QWebEnginePage>
#include <map>

#include "maps/cesium_page_bridge.h"
#include "maps/cesium_page_controller.h"

class QWebChannel;
class QWebEngineProfile;

namespace kestrix {

// The globe page in the web engine: may navigate only within the asset server's origin,
// keeps its console to itself, and serves the globe scene as its controller.
class CesiumWebPage final : public QWebEnginePage, public CesiumPageController {
    Q_OBJECT
  public:
    CesiumWebPage(const QUrl& origin, QObject* parent = nullptr);

    void runScript(const QString& script, ScriptDone done) override;
    void addHandler(const QString& name, Handler handler) override;

    // One profile for every globe page: disk cache on, not private.
    static QWebEngineProfile* globeProfile();

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

  private:
    QUrl _origin;
    std::map<QString, Handler> _handlers;
    CesiumPageBridge* _bridge;
    QWebChannel* _channel;
};

}  // namespace kestrix
