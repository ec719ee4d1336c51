#pragma once

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "mission/mission_plan.h"

class QWidget;

namespace kestrix {

// Asks for a plan file, then reads and decodes it on a worker: a hostile file never holds the
// event loop. None when the operator cancelled. Throws QgcPlanFileTooLarge,
// QgcPlanFileNotText, QgcPlanException or a file-system error.
QCoro::Task<std::optional<MissionPlan>> openQgcPlanFile(QWidget* parent);

// The plan in the file, read and decoded on a worker; throws as openQgcPlanFile.
QCoro::Task<MissionPlan> readQgcPlanFileInBackground(QString path);

// Asks where to save (suggesting "mission.plan") and writes the text with
// writeQgcPlanAtomically off the event loop. False when the operator cancelled. Throws
// QgcPlanFileExists or a file-system error.
QCoro::Task<bool> saveQgcPlanFile(QWidget* parent, QString text);

}  // namespace kestrix
