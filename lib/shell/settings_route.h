#pragma once

#include <memory>
#include <qcoro/qcorotask.h>

#include "maps/basemap_bloc.h"

class QWidget;

namespace kestrix {

// Opens the settings page over the page of `anchor` with a new settings holder from the
// registry, and completes with true when it was closed after a save.
QCoro::Task<bool> openSettingsPage(QWidget* anchor, std::shared_ptr<BasemapHolder> basemap);

}  // namespace kestrix
