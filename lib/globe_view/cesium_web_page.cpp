/*
 * Hosts the globe page in Qt WebEngine and carries calls both ways. Scripts go to the page through
 * runScript, which reports back an error text or none; calls from the page arrive at the bridge,
 * which looks up the handler by name. The origin given at construction limits where the page may
 * navigate.
 */
#include "globe_view/cesium_web_page.h"

#include <QColor>
#include <QCoreApplication>
#include <QDebug>
#include <QVariantMap>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace kestrix {

namespace {

void applyGlobeSettings(QWebEngineSettings* settings) {
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    settings->setDefaultTextEncoding(QStringLiteral("UTF-8"));
}

// Paths do not matter. An omitted port reads as -1, so it differs from a default port written out.
bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

}  // namespace

CesiumWebPage::CesiumWebPage(const QUrl& origin, QObject* parent)
    : QWebEnginePage(globeProfile(), parent),
      _origin(origin),
      _bridge(new CesiumPageBridge(
          [this](const QString& name, const nlohmann::json& arguments) {
              // Looked up at call time, so handlers may be added after construction; a call with
              // an unknown name is dropped.
              auto it = _handlers.find(name);
              if (it != _handlers.end()) it->second(arguments);
          },
          this)),
      _channel(new QWebChannel(this)) {
    applyGlobeSettings(settings());
    setBackgroundColor(Qt::black);
    _channel->registerObject(QStringLiteral("kestrixHost"), _bridge);
    setWebChannel(_channel);
    // The engine remembers a zoom per site across loads; the globe page has none.
    connect(this, &QWebEnginePage::loadFinished, this, [this] {
        if (zoomFactor() != 1.0) setZoomFactor(1.0);
    });
}

QWebEngineProfile* CesiumWebPage::globeProfile() {
    // Made on the first call and shared afterwards. The application object owns it and must exist
    // by then; pages using it must be gone before it is destroyed.
    static QWebEngineProfile* profile = [] {
        auto* p = new QWebEngineProfile(QStringLiteral("kestrix-globe"), QCoreApplication::instance());
        p->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
        return p;
    }();
    return profile;
}

// The script needs its closing semicolon, as the return follows directly on the same line.
void CesiumWebPage::runScript(const QString& script, ScriptDone done) {
    // A throwing script comes back as an object with its error text.
    const QString guarded =
        QStringLiteral("(function(){try{%1return null;}catch(e){return {error:String((e&&e.message)||e)};}})()")
            .arg(script);
    runJavaScript(guarded, 0, [done = std::move(done)](const QVariant& result) {
        const QVariantMap map = result.toMap();
        // A normal run returns null, which converts to an empty map and so reports no error.
        if (map.contains(QStringLiteral("error"))) {
            done(map.value(QStringLiteral("error")).toString());
        } else {
            done(std::nullopt);
        }
    });
}

void CesiumWebPage::addHandler(const QString& name, Handler handler) { _handlers[name] = std::move(handler); }

bool CesiumWebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
    // The main-frame flag is ignored, so frames inside the page are held to the same origin.
    if (sameOrigin(url, _origin)) return true;
    qDebug().noquote() << "[cesium] refused navigation away from the globe page";
    return false;
}

}  // namespace kestrix
