#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace kestrix {

// The centred, wrapped line a tuning page shows in place of its body, named `objectName`.
QLabel* tuningStateText(const QString& objectName, QWidget* parent);
// "正在讀取參數…" while the parameters load.
void showTuningLoading(QLabel* text);
// Why the vehicle cannot be tuned here, in grey.
void showTuningUnsupported(QLabel* text, const QString& why);

}  // namespace kestrix
