#pragma once

#include <QLabel>
#include <QRgb>

namespace kestrix {

// A wrapped text of the tuning page in one colour; `small` is the page's note size.
QLabel* tuningPageText(const QString& text, QRgb color, bool small, QWidget* parent);
void setTuningTextColor(QLabel* label, QRgb color);

}  // namespace kestrix
