/*
 * Builds a word-wrapped label by reading its font and palette, changing the size and text colour,
 * and setting them back, so the other font and palette traits stay as they were.
 */
#include "ai/tuning/ai_plain_label.h"

#include <QColor>
#include <QLabel>

namespace kestrix {

QLabel* aiPlainLabel(const QString& text, QRgb color, int pixelSize, QWidget* parent, bool selectable) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(palette);
    if (selectable) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace kestrix
