#pragma once

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace kestrix {

// Asks for a plan file and reads it off the event loop. None when the operator cancelled.
// Throws QgcPlanFileTooLarge, QgcPlanFileNotText or a file-system error.
QCoro::Task<std::optional<QString>> openQgcPlanFile(QWidget* parent);

// Asks where to save (suggesting "mission.plan") and writes the text with
// writeQgcPlanAtomically off the event loop. False when the operator cancelled. Throws
// QgcPlanFileExists or a file-system error.
QCoro::Task<bool> saveQgcPlanFile(QWidget* parent, QString text);

}  // namespace kestrix
