#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class QStackedWidget;

namespace kestrix {

class BasemapBloc;
class UpdateBloc;
class UpdatePrompt;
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
    // The program's one update holder, checked silently at creation; null without a feed.
    std::shared_ptr<UpdateBloc> updateBloc() const { return _update; }
    // What ends the program once the installer has taken over.
    void setExitForInstaller(std::function<void()> exit) { _exitForInstaller = std::move(exit); }
    // A short message at the foot of the page on show.
    void showMessage(const QString& text);

  private:
    std::shared_ptr<BasemapBloc> _basemap;
    std::shared_ptr<UpdateBloc> _update;
    std::function<void()> _exitForInstaller;
    QStackedWidget* _navigator;
    QWidget* _home;
};

}  // namespace kestrix
