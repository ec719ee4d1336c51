#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

namespace kestrix {

// Opens the settings page over the page or dialog of `anchor`, for screens below the shell
// that send the operator there; completes with true when the page was closed after a save.
class SettingsPageOpener {
  public:
    virtual ~SettingsPageOpener() = default;
    virtual QCoro::Task<bool> open(QWidget* anchor) = 0;
};

}  // namespace kestrix
