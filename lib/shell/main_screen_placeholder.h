#pragma once

#include <QWidget>

namespace kestrix {

// The main screen's place while the flight view is not built: the app bar with the logo and the
// full-screen toggle over an empty page.
class MainScreenPlaceholder : public QWidget {
    Q_OBJECT

  public:
    explicit MainScreenPlaceholder(QWidget* parent = nullptr);
};

}  // namespace kestrix
