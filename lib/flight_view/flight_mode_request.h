#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace kestrix {

// Confirms a flight mode that climbs or flies home on its own. Neither button has the focus:
// only a deliberate click answers. target: " #3 號機 " or "當前載具".
QCoro::Task<bool> showFlightModeConfirmation(QWidget* parent, QString target, QString modeDisplayName);

}  // namespace kestrix
