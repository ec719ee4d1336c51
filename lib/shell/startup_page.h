#pragma once

#include <QWidget>

namespace kestrix {

// Shown while the services are built: the logo above a small progress ring, centred on the
// dark page background. No controls; reads nothing from the registry.
class StartupPage : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kLogoSize = 64;

    explicit StartupPage(QWidget* parent = nullptr);

  signals:
    // The page went on screen for the first time.
    void firstShown();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    bool _shown = false;
};

}  // namespace kestrix
