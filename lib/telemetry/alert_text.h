#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace kestrix {

// `base` at a pixel size, bold or not.
QFont sizedFont(const QFont& base, int pixelSize, bool bold);

// A label in one colour, its font at a pixel size.
QLabel* coloredLabel(const QString& text, const QColor& color, int pixelSize, bool bold, QWidget* parent);

}  // namespace kestrix
