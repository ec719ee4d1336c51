/*
 * Lets a single label serve as both the loading and the unsupported message of a tuning page.
 */
#include "tuning/controls/tuning_state_text.h"

#include <QLabel>

namespace kestrix {

QLabel* tuningStateText(const QString& objectName, QWidget* parent) {
    auto* text = new QLabel(parent);
    text->setObjectName(objectName);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    return text;
}

void showTuningLoading(QLabel* text) {
    text->setText(QStringLiteral("正在讀取參數…"));
    // Removes the grey that showTuningUnsupported may have left on the same label.
    text->setStyleSheet(QString());
}

void showTuningUnsupported(QLabel* text, const QString& why) {
    text->setText(why);
    text->setStyleSheet(QStringLiteral("color: #9A9A9A;"));
}

}  // namespace kestrix
