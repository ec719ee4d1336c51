/*
 * Builds word-wrapped labels for the tuning page, and recolours them through a style sheet that
 * replaces the label's previous one.
 */
#include "tuning/px4/tuning_page_text.h"

#include <QColor>

namespace kestrix {

QLabel* tuningPageText(const QString& text, QRgb color, bool small, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (small) {
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * 10.5 / 11.5);
        label->setFont(font);
    }
    setTuningTextColor(label, color);
    return label;
}

void setTuningTextColor(QLabel* label, QRgb color) {
    // name() gives #RRGGBB, so the alpha in the QRgb is dropped.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QColor::fromRgba(color).name()));
}

}  // namespace kestrix
