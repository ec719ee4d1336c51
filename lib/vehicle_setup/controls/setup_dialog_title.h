#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace kestrix {

// The title line of a setup dialog: bold, 1.3 times the dialog's text.
QLabel* setupDialogTitle(const QString& text, QWidget* parent);

}  // namespace kestrix
