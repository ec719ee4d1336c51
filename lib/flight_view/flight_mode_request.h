#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

class QWidget;

namespace kestrix {

// Confirms a flight mode that climbs or flies home on its own. Neither button has the focus:
// only a deliberate click answers. target: " #3 號機 " or "當前載具".
QCoro::Task<bool> showFlightModeConfirmation(QWidget* parent, QString target, QString modeDisplayName);

}  // namespace kestrix
