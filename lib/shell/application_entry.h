#pragma once

#include <QStringList>

class QWidget;

namespace kestrix {

// The application's entry point, called by the runner once its window exists. Returns the view
// to embed in the window (owned by the caller), or nullptr when the application cannot start.
// The arguments are handed over as given; the application does not read them.
QWidget* createApplicationView(QWidget& window, const QStringList& arguments);

class ApplicationShutdown;

// The same with a shutdown of the caller's own instead of the process's one, for a program
// that does not end its process when it ends (whole-program tests). `shutdown` outlives the
// window.
QWidget* createApplicationView(QWidget& window, const QStringList& arguments, ApplicationShutdown& shutdown);

}  // namespace kestrix
