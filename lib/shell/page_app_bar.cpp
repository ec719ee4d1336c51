/*
 * Lays out a fixed-height bar with the title at the left, a stretch, and the actions in list order
 * at the right. Adding the widgets to the layout makes the bar their parent, so callers may pass
 * them without one.
 */
#include "shell/page_app_bar.h"

#include <QHBoxLayout>
#include <QLabel>

namespace kestrix {

PageAppBar::PageAppBar(QWidget* title, const QList<QWidget*>& actions, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("appBar"));
    setProperty("appBar", true);
    // A QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(kHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kTitleSpacing, 0, 4, 0);
    layout->setSpacing(0);
    layout->addWidget(title, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    for (QWidget* action : actions) {
        layout->addWidget(action, 0, Qt::AlignVCenter);
    }
}

QWidget* PageAppBar::titleText(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(22);
    label->setFont(font);
    return label;
}

}  // namespace kestrix
