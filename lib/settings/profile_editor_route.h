#pragma once

#include <optional>
#include <qcoro/qcorotask.h>

#include "core/connection_profile.h"

class QWidget;

namespace kestrix {

// Opens the connection profile editor over the page of `anchor` and completes with the
// accepted profile, or none when the operator left it.
QCoro::Task<std::optional<ConnectionProfile>> openConnectionProfileEditor(QWidget* anchor, ConnectionProfile profile,
                                                                          bool isNew);

}  // namespace kestrix
