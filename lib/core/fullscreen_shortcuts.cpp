#include "core/fullscreen_shortcuts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "core/desktop_fullscreen.h"

namespace kestrix {

FullscreenShortcuts::FullscreenShortcuts(QWidget* child, QWidget* parent) : QWidget(parent), _child(child) {
    setObjectName(QStringLiteral("fullscreenShortcuts"));
    // Focus only when given (at first show), never by click or tab.
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (_child != nullptr) {
        layout->addWidget(_child);
    }
}

void FullscreenShortcuts::keyPressEvent(QKeyEvent* event) {
    // Keypad and other state bits are not modifier keys the operator holds.
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held == Qt::NoModifier && event->key() == Qt::Key_F11) {
        toggleDesktopFullscreen(*this);
        event->accept();
        return;
    }
    if (held == Qt::NoModifier && event->key() == Qt::Key_Escape) {
        exitDesktopFullscreen(*this);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FullscreenShortcuts::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_shownOnce) {
        return;
    }
    _shownOnce = true;
    // Take the focus unless a control inside already has it.
    QWidget* focused = window()->focusWidget();
    if (focused == nullptr || !isAncestorOf(focused)) {
        setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace kestrix
