#pragma once

#include <QWidget>

class QStackedWidget;

namespace kestrix {

class FullscreenShortcuts;
struct TransportStartup;

// The root shown once the services are built. Its navigator holds the pages, the home page
// first: the monitoring root when the native core is ready, otherwise the page that explains
// why it is not. F11 and Esc work on every page.
class KestrixApp : public QWidget {
    Q_OBJECT

  public:
    explicit KestrixApp(const TransportStartup& startup, QWidget* parent = nullptr);

    QStackedWidget* navigator() const { return _navigator; }
    QWidget* homePage() const { return _home; }

  private:
    QStackedWidget* _navigator;
    QWidget* _home;
};

}  // namespace kestrix
