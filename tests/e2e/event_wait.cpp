/*
 * Waits by polling a condition inside a nested Qt event loop, so timers and queued signals are
 * still served meanwhile. A fixed pause is the same wait with a condition that never holds.
 */
#include "event_wait.h"

#include <QEventLoop>
#include <QString>
#include <QTimer>

#include "core/kestrix_exception.h"

namespace kestrix::e2e {

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    if (done()) {
        return true;
    }
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start();
    deadline.start(limit);
    loop.exec();
    // Asked once more, as the deadline may end the loop between two polls.
    return done();
}

void pause(std::chrono::milliseconds duration) {
    waitUntil([] { return false; }, duration);
}

QString describe(const std::exception_ptr& error) {
    if (!error) {
        return QStringLiteral("no error");
    }
    try {
        // An exception_ptr can't be inspected directly, so it is thrown again and sorted by type.
        std::rethrow_exception(error);
    } catch (const KestrixException& e) {
        return e.toString();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace kestrix::e2e
