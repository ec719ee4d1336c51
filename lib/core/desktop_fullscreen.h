#pragma once

class QWidget;

namespace kestrix {

// The application's desktop window as seen from any widget in it: the top-most window above
// `context`, so a dialog switches its main window and not itself.
QWidget* desktopWindowOf(QWidget& context);

// Switches the desktop window between full screen and the state it had before (maximised
// stays maximised).
void toggleDesktopFullscreen(QWidget& context);
// Leaves full screen when the window is in it; otherwise does nothing.
void exitDesktopFullscreen(QWidget& context);

}  // namespace kestrix
