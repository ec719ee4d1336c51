/*
 * Drives a real, shown window with simulated keys and clicks and reads the result from the window
 * state. FullscreenShortcuts wraps the page and handles F11 and Escape, while
 * FullscreenToggleButton both changes the state and displays it. The window state is the one thing
 * they share, so a change made by keys, by a button or by the window itself has to appear on every
 * living button. The fixture starts maximized so that the tests can tell whether leaving full
 * screen restores that state.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <memory>

#include "core/fullscreen_shortcuts.h"
#include "core/fullscreen_toggle_button.h"

namespace kestrix {
namespace {

// A window like the application's: the shortcuts around a page with a text field and the
// app-bar toggle.
class FullscreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        _window = std::make_unique<QWidget>();
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        _field = new QLineEdit(page);
        _button = new FullscreenToggleButton(page);
        layout->addWidget(_field);
        layout->addWidget(_button);
        _shortcuts = new FullscreenShortcuts(page, _window.get());
        auto* outer = new QVBoxLayout(_window.get());
        outer->addWidget(_shortcuts);
        _window->resize(400, 300);
        _window->setWindowState(Qt::WindowMaximized);
        _window->show();
        _window->activateWindow();
        // Focus and key delivery depend on an active window. A fatal failure in SetUp keeps the
        // test body from running without one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(_window.get()));
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The key goes to the QWindow and not to a chosen widget, so Qt routes it to whichever
        // widget holds the focus, as with real input.
        QTest::keyClick(_window->windowHandle(), key, modifiers);
    }

    bool fullScreen() const { return _window->windowState().testFlag(Qt::WindowFullScreen); }

    // Owns the whole widget tree; the raw pointers below point into it and are valid as long as it
    // lives.
    std::unique_ptr<QWidget> _window;
    FullscreenShortcuts* _shortcuts = nullptr;
    QLineEdit* _field = nullptr;
    FullscreenToggleButton* _button = nullptr;
};

TEST_F(FullscreenTest, F11TogglesAndEscLeaves) {
    // Nothing in the page has the focus at first, so Escape arrives at the shortcuts widget while
    // the window is merely maximized, and must leave that state alone.
    EXPECT_EQ(QApplication::focusWidget(), _shortcuts);
    key(Qt::Key_Escape);
    EXPECT_FALSE(fullScreen());
    EXPECT_TRUE(_window->windowState().testFlag(Qt::WindowMaximized));

    key(Qt::Key_F11);
    EXPECT_TRUE(fullScreen());
    EXPECT_TRUE(_button->isFullScreenShown());
    EXPECT_EQ(_button->toolTip(), "離開全螢幕 (Esc)");

    key(Qt::Key_F11);
    EXPECT_FALSE(fullScreen());
    EXPECT_EQ(_window->windowState(), Qt::WindowMaximized);
    EXPECT_FALSE(_button->isFullScreenShown());
    EXPECT_EQ(_button->toolTip(), "全螢幕 (F11)");

    key(Qt::Key_F11);
    key(Qt::Key_Escape);
    EXPECT_FALSE(fullScreen());
    EXPECT_EQ(_window->windowState(), Qt::WindowMaximized);
}

TEST_F(FullscreenTest, KeysWorkFromAFocusedFieldButNotWithModifiers) {
    _field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), _field);
    key(Qt::Key_F11, Qt::ShiftModifier);
    key(Qt::Key_F11, Qt::ControlModifier);
    EXPECT_FALSE(fullScreen());
    key(Qt::Key_F11);
    EXPECT_TRUE(fullScreen());
    EXPECT_EQ(QApplication::focusWidget(), _field);

    // Held keys repeat.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier, QString(), true);
    // The window is in full screen here, so a repeated press, marked by the last constructor
    // argument above, has to toggle it off like a first press.
    QApplication::sendEvent(_field, &repeat);
    EXPECT_FALSE(fullScreen());
    key(Qt::Key_Escape, Qt::AltModifier);
    EXPECT_FALSE(fullScreen());
}

TEST_F(FullscreenTest, ButtonTogglesAndFollowsTheWindow) {
    QTest::mouseClick(_button, Qt::LeftButton);
    EXPECT_TRUE(fullScreen());
    EXPECT_TRUE(_button->isFullScreenShown());

    // Made while the window is already in full screen, a button shows the exit icon at once.
    auto* late = new FullscreenToggleButton(_shortcuts->child());
    late->show();
    EXPECT_TRUE(late->isFullScreenShown());
    EXPECT_EQ(late->toolTip(), "離開全螢幕 (Esc)");

    // Clears just the full screen bit on the window, bypassing keys and buttons, so both buttons
    // must learn of it from the window.
    _window->setWindowState(_window->windowState() & ~Qt::WindowFullScreen);
    EXPECT_FALSE(_button->isFullScreenShown());
    EXPECT_FALSE(late->isFullScreenShown());
    // One button goes away while the window lives on; the next state change must still reach the
    // other.
    delete late;
    key(Qt::Key_F11);
    EXPECT_TRUE(_button->isFullScreenShown());
}

}  // namespace
}  // namespace kestrix
