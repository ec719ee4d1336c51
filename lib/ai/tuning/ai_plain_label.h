#pragma once

#include <QRgb>
#include <QString>

class QLabel;
class QWidget;

namespace kestrix {

// Plain text (never read as markup), wrapped, in one colour and pixel size; `selectable` lets the
// mouse select it for copying.
QLabel* aiPlainLabel(const QString& text, QRgb color, int pixelSize, QWidget* parent,
                     bool selectable = false);

}  // namespace kestrix
