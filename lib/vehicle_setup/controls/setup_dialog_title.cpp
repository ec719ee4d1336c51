/*
 * Enlarges the label's own font by 1.3 and makes it bold, so 10 points become 13.
 */
#include "vehicle_setup/controls/setup_dialog_title.h"

#include <QLabel>

namespace kestrix {

QLabel* setupDialogTitle(const QString& text, QWidget* parent) {
    auto* title = new QLabel(text, parent);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    font.setBold(true);
    title->setFont(font);
    return title;
}

}  // namespace kestrix
