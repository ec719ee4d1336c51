#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

namespace kestrix {

enum class ParameterMaintenanceAction { reboot, resetDefaults };

// Asks for a reboot or a reset of all parameters behind a slide-to-confirm; true only when the
// slide was completed ("取消" and closing the dialog give false).
QCoro::Task<bool> confirmParameterMaintenance(QWidget* parent, ParameterMaintenanceAction action, int systemId);

}  // namespace kestrix
