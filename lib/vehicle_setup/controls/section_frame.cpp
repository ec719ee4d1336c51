/*
 * Stacks a loading label and a scroll area in one layout without margins and returns both, leaving
 * it to the caller to switch between them.
 */
#include "vehicle_setup/controls/section_frame.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestrix {

SectionFrame sectionFrame(QWidget* view) {
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* loading = new QLabel(QStringLiteral("正在讀取參數…"), view);
    loading->setObjectName(QStringLiteral("sectionLoading"));
    loading->setAlignment(Qt::AlignCenter);
    outer->addWidget(loading);
    auto* scroll = new QScrollArea(view);
    // Lets the body follow the width of the viewport.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    return {loading, scroll};
}

}  // namespace kestrix
