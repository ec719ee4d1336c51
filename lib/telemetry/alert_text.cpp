/*
 * Derives fonts and coloured labels from existing ones, changing only size, weight and text
 * colour.
 */
#include "telemetry/alert_text.h"

#include <QLabel>
#include <QPalette>

namespace kestrix {

QFont sizedFont(const QFont& base, int pixelSize, bool bold) {
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QLabel* coloredLabel(const QString& text, const QColor& color, int pixelSize, bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Starting from the label's own font and palette keeps the family and the other colours.
    label->setFont(sizedFont(label->font(), pixelSize, bold));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace kestrix
