#pragma once

#include <QStringList>

class QWidget;

namespace kestrix {

// The application's entry point, called by the runner once its window exists. Returns the view
// to embed in the window (owned by the caller), or nullptr when the application cannot start.
// The arguments are handed over as given; the application does not read them.
QWidget* createApplicationView(QWidget& window, const QStringList& arguments);

}  // namespace kestrix
