#include "core/page_stack.h"

#include <QDialog>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kestrix {

namespace {

constexpr const char* kPageStackProperty = "kestrixPageStack";

void showOn(QStackedWidget* stack, QWidget* page) {
    QPointer<QWidget> previous = stack->currentWidget();
    QPointer<QStackedWidget> guard = stack;
    stack->addWidget(page);
    stack->setCurrentWidget(page);
    QObject::connect(page, &QObject::destroyed, stack, [guard, previous] {
        if (guard && previous) guard->setCurrentWidget(previous);
    });
}

}  // namespace

void markPageStack(QWidget* stack) { stack->setProperty(kPageStackProperty, true); }

void pushPage(QWidget* anchor, QWidget* page) {
    // Only a stack inside the anchor's own window: over a dialog the page must come above it.
    for (QWidget* w = anchor; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(w);
        if (stack && stack->property(kPageStackProperty).toBool()) {
            showOn(stack, page);
            return;
        }
    }
    // A window of its own, modal to the anchor's, with a page stack for pages pushed from it.
    QWidget* owner = anchor ? anchor->window() : nullptr;
    auto* host = new QDialog(owner);
    host->setObjectName(QStringLiteral("pageWindow"));
    host->setWindowModality(Qt::WindowModal);
    auto* stack = new QStackedWidget(host);
    markPageStack(stack);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack);
    stack->addWidget(page);
    QPointer<QWidget> shown = page;
    QObject::connect(host, &QDialog::rejected, page, [shown] {
        if (shown) shown->close();
    });
    QPointer<QDialog> guard = host;
    QObject::connect(page, &QObject::destroyed, host, [guard] {
        if (guard) guard->deleteLater();
    });
    QWidget* top = owner && owner->parentWidget() ? owner->parentWidget()->window() : owner;
    if (top) host->resize(top->size());
    host->show();
}

}  // namespace kestrix
