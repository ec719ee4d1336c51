#pragma once

#include <QWidget>
#include <memory>

class QStackedWidget;

namespace kestrix {

class BasemapBloc;
class FullscreenShortcuts;
struct TransportStartup;

// The root shown once the services are built. Its navigator holds the pages, the home page
// first: the monitoring root when the native core is ready, otherwise the page that explains
// why it is not. F11 and Esc work on every page. The root also holds the base-map state holder
// for every page below it (started on creation, closed with the root).
class KestrixApp : public QWidget {
    Q_OBJECT

  public:
    explicit KestrixApp(const TransportStartup& startup, QWidget* parent = nullptr);
    ~KestrixApp() override;

    QStackedWidget* navigator() const { return _navigator; }
    QWidget* homePage() const { return _home; }
    // Null when the registry has no base maps.
    std::shared_ptr<BasemapBloc> basemapBloc() const { return _basemap; }

  private:
    std::shared_ptr<BasemapBloc> _basemap;
    QStackedWidget* _navigator;
    QWidget* _home;
};

}  // namespace kestrix
