#pragma once

// Finding and working the parts of a screen under test by their object names.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "core/slide_to_confirm.h"

namespace kestrix::test {

// The child of `parent` named `name`; a missing one fails the test.
template <typename W = QWidget>
W* key(QWidget& parent, const QString& name) {
    auto* found = parent.findChild<W*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// Whether the child named `name` is there and shown.
inline bool shown(QWidget& parent, const QString& name) {
    auto* found = parent.findChild<QWidget*>(name);
    return found && found->isVisibleTo(&parent);
}

// Whether a shown label of `parent` reads `text`.
inline bool showsText(QWidget& parent, const QString& text) {
    for (auto* label : parent.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&parent) && label->text() == text) return true;
    }
    return false;
}

// Drags the slider's knob to its far end in ten moves, as a hand would; the caller waits for
// what follows.
inline void dragToTheEnd(SlideToConfirm* slide) {
    QWindow* window = slide->window()->windowHandle();
    QPoint grip = slide->mapTo(slide->window(), slide->knob()->geometry().center());
    QTest::mousePress(window, Qt::LeftButton, {}, grip);
    for (int i = 0; i < 10; ++i) {
        grip += QPoint(slide->width() / 10, 0);
        QTest::mouseMove(window, grip);
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, grip);
}

// Drags the slider's knob by `fraction` of its travel in one move and lets go; the caller waits
// for what follows.
inline void slideBy(SlideToConfirm* slider, double fraction) {
    QWidget* window = slider->window();
    QWidget* knob = slider->knob();
    const int travel = slider->width() - knob->width();
    QPoint grip = knob->geometry().center();
    auto at = [&](QPoint p) { return slider->mapTo(window, p); };
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at(grip));
    grip += QPoint(static_cast<int>(travel * fraction), 0);
    QTest::mouseMove(window->windowHandle(), at(grip));
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at(grip));
}

}  // namespace kestrix::test
