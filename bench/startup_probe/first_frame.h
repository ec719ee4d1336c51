#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>

// Reports the first frame a window paints on standard output, with the process's resident and
// peak memory, and ends the process: "painted <rss kB> <peak kB>". The window's first paint is
// that of whichever of its widgets paints first.
class FirstFrameReporter : public QObject {
public:
    explicit FirstFrameReporter(QWidget* window) : QObject(window), _window(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && !_painted && widget && widget->window() == _window) {
            _painted = true;
            // Once this paint has reached the screen.
            QTimer::singleShot(0, [] {
                std::printf("painted %ld %ld\n", statusField("VmRSS:"), statusField("VmHWM:"));
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    static long statusField(const char* name) {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) return -1;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(name)) return line.mid(int(qstrlen(name))).trimmed().split(' ').value(0).toLong();
        }
        return -1;
    }

    QWidget* _window;
    bool _painted = false;
};
