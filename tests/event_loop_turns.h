#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace kestrix::test {

// Counts the event loop's turns with a 1 ms timer from construction on: long work that runs on a
// worker leaves about one turn per millisecond, work that holds the loop leaves hardly any.
class EventLoopTurns {
  public:
    EventLoopTurns() {
        QObject::connect(&_tick, &QTimer::timeout, [this] { ++_turns; });
        _tick.start(1);
        _took.start();
    }
    int turns() const { return _turns; }
    qint64 elapsedMs() const { return _took.elapsed(); }

  private:
    int _turns = 0;
    QTimer _tick;
    QElapsedTimer _took;
};

}  // namespace kestrix::test
