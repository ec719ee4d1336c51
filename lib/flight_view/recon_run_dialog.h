#pragma once

#include <qcoro/qcorotask.h>
#include <optional>

#include "mission/recon_dialog.h"

class QWidget;

namespace kestrix {

// Opens the reconnaissance dialog window-modally without holding the event loop; completes
// with the confirmed values, or none when it was cancelled or destroyed with its screen.
QCoro::Task<std::optional<ReconSettings>> askReconSettings(QWidget* parent, int systemId,
                                                           ReconDialog::StandoffChanged onStandoffChanged);

}  // namespace kestrix
