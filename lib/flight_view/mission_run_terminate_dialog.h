#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

namespace kestrix {

// Asks whether the vehicle should end its mission and fly home. "否" is the prominent answer
// and has the focus, so a stray Enter keeps the mission going; true only for "確定".
QCoro::Task<bool> askTerminateMission(QWidget* parent, int systemId);

}  // namespace kestrix
