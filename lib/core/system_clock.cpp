/*
 * Implements the clock on the standard library's clocks and Qt timers. Asking for a timer creates
 * a control object, which registers the callback with the calling thread's host and keeps the id
 * and serial it gets back. Qt delivers each timeout to that host, which looks up the callback and
 * runs it. Cancelling and the activity check go to the host of the thread that calls them, so a
 * handle must be used on the thread that started its timer.
 */
#include <QObject>
#include <QTimerEvent>
#include <unordered_map>

#include "core/clock.h"

namespace kestrix {

namespace {

// One object per thread owns every running timer of that thread, so a callback may cancel or
// drop any timer, its own included, without deleting a QObject inside its own signal.
class TimerHost final : public QObject {
  public:
    static TimerHost& forThisThread() {
        // Never destroyed: timers may still be cancelled while the program exits.
        thread_local TimerHost* host = new TimerHost;
        return *host;
    }

    std::pair<int, quint64> start(Clock::Duration delay, bool periodic, std::function<void()> callback) {
        const int id = startTimer(delay, Qt::PreciseTimer);
        // Qt may hand out a timer id again once it is killed, so the serial tells timers apart: a
        // handle holding id 5, serial 1 no longer matches when id 5 returns with serial 2.
        const quint64 serial = ++_serial;
        _entries[id] = Entry{serial, periodic, std::make_shared<std::function<void()>>(std::move(callback))};
        return {id, serial};
    }
    // Does nothing when the timer has already finished, was stopped, or its id now belongs to a
    // newer timer, so a second cancel has no effect.
    void stop(int id, quint64 serial) {
        auto it = _entries.find(id);
        if (it == _entries.end() || it->second.serial != serial) return;
        killTimer(id);
        _entries.erase(it);
    }
    bool isRunning(int id, quint64 serial) const {
        auto it = _entries.find(id);
        return it != _entries.end() && it->second.serial == serial;
    }

  protected:
    void timerEvent(QTimerEvent* event) override {
        auto it = _entries.find(event->timerId());
        if (it == _entries.end()) return;
        // Shares ownership for the call below: the callback may cancel its own timer, which erases
        // the entry holding it.
        std::shared_ptr<std::function<void()>> callback = it->second.callback;
        // Qt timers repeat until killed. A single shot is removed before its callback runs, so it
        // already reads as inactive there.
        if (!it->second.periodic) {
            killTimer(event->timerId());
            _entries.erase(it);
        }
        // An exception cannot travel through the event loop.
        try {
            if (*callback) (*callback)();
        } catch (const std::exception& e) {
            qCritical("timer callback failed: %s", e.what());
        } catch (...) {
            qCritical("timer callback failed");
        }
    }

  private:
    struct Entry {
        quint64 serial;
        bool periodic;
        std::shared_ptr<std::function<void()>> callback;
    };
    std::unordered_map<int, Entry> _entries;
    quint64 _serial = 0;
};

class QtTimerControl final : public TimerHandle::Control {
  public:
    QtTimerControl(Clock::Duration delay, bool periodic, std::function<void()> callback) {
        std::tie(_id, _serial) = TimerHost::forThisThread().start(delay, periodic, std::move(callback));
    }
    void cancel() override { TimerHost::forThisThread().stop(_id, _serial); }
    bool isActive() const override { return TimerHost::forThisThread().isRunning(_id, _serial); }

  private:
    int _id = 0;
    quint64 _serial = 0;
};

class SystemClock final : public Clock {
  public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    WallTime wallNow() const override { return std::chrono::system_clock::now(); }
    TimerHandle singleShot(Duration delay, std::function<void()> callback) override {
        return TimerHandle(std::make_shared<QtTimerControl>(delay, false, std::move(callback)));
    }
    TimerHandle periodic(Duration interval, std::function<void()> callback) override {
        return TimerHandle(std::make_shared<QtTimerControl>(interval, true, std::move(callback)));
    }
};

}  // namespace

Clock& systemClock() {
    static SystemClock clock;
    return clock;
}

}  // namespace kestrix
