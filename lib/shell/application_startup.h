#pragma once

#include <QPointer>
#include <QStackedWidget>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "shell/transport_startup.h"

namespace kestrix {

class ApplicationShutdown;

// The start-up after the window exists and `pageHost` shows the start-up page: once that page
// is on screen, builds the services (opening the core with `open`), puts the version into the
// window title, hooks the window's close request to `shutdown`, and replaces the start-up page
// by the running root. `shutdown` lives as long as the window.
QCoro::Task<void> startApplication(QPointer<QWidget> window, QPointer<QStackedWidget> pageHost,
                                   TransportOpener open, ApplicationShutdown* shutdown);

}  // namespace kestrix
