#pragma once

#include <QCoreApplication>
#include <QEventLoop>

// Runs what has been posted to the event loop (and what that posts in turn).
inline void runPostedEvents() {
    for (int i = 0; i < 8; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}
