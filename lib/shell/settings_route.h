#pragma once

#include <memory>
#include <qcoro/qcorotask.h>

#include "core/settings_page_opener.h"
#include "maps/basemap_bloc.h"

class QWidget;

namespace kestrix {

// Opens the settings page over the page of `anchor` with a new settings holder from the
// registry, and completes with true when it was closed after a save.
QCoro::Task<bool> openSettingsPage(QWidget* anchor, std::shared_ptr<BasemapHolder> basemap);

// The opener the screens below the shell find in the registry: the base map is the one of the
// application root above the anchor.
class ShellSettingsPageOpener : public SettingsPageOpener {
  public:
    QCoro::Task<bool> open(QWidget* anchor) override;
};

}  // namespace kestrix
