#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <expected>

class QWebEngineView;

namespace kestrix {

class CesiumAssetServer;
class CesiumWebPage;
class CesiumWebViewMapScene;

// Shows the globe page from the local asset server and binds the globe scene to it. Reports
// the first failure to load the page to the scene; restarts the page when its renderer dies.
// The page is never zoomed: the globe zooms itself, and the screen positions it reports must
// stay those of this widget.
class CesiumWebView final : public QWidget {
    Q_OBJECT
  public:
    CesiumWebView(CesiumWebViewMapScene& scene, CesiumAssetServer& server, QWidget* parent = nullptr);
    ~CesiumWebView() override;

    QWebEngineView* view() const { return _view; }
    CesiumWebPage* page() const { return _page; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void pageLoadFailed(const QString& description);
    void rendererGone();

    CesiumWebViewMapScene& _scene;
    std::expected<QUrl, QString> _address;
    QWebEngineView* _view = nullptr;
    CesiumWebPage* _page = nullptr;
    bool _loadFailureReported = false;
};

}  // namespace kestrix
