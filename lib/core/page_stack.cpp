#include "core/page_stack.h"

#include <QPointer>
#include <QStackedWidget>

namespace kestrix {

namespace {
constexpr const char* kPageStackProperty = "kestrixPageStack";
}

void markPageStack(QWidget* stack) { stack->setProperty(kPageStackProperty, true); }

void pushPage(QWidget* anchor, QWidget* page) {
    for (QWidget* w = anchor; w; w = w->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(w);
        if (!stack || !stack->property(kPageStackProperty).toBool()) continue;
        QPointer<QWidget> previous = stack->currentWidget();
        QPointer<QStackedWidget> guard = stack;
        stack->addWidget(page);
        stack->setCurrentWidget(page);
        QObject::connect(page, &QObject::destroyed, stack, [guard, previous] {
            if (guard && previous) guard->setCurrentWidget(previous);
        });
        return;
    }
    QWidget* window = anchor ? anchor->window() : nullptr;
    page->setParent(window, Qt::Window);
    page->setWindowModality(Qt::WindowModal);
    page->setAttribute(Qt::WA_DeleteOnClose, false);
    if (window) page->resize(window->size());
    page->show();
}

}  // namespace kestrix
