#pragma once

#include <QLoggingCategory>
#include <algorithm>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// Event streams for the UI thread: a controller pushes data, errors and the end; listeners get
// them synchronously (inside add) or posted to the event loop. Nothing here is thread-safe; a
// producer on another thread posts to the event loop first.

namespace kestrix {

Q_DECLARE_LOGGING_CATEGORY(lcStream)

// Runs `work` on a later turn of the application's event loop, in posting order.
void postToEventLoop(std::function<void()> work);

// An error event nobody listens for, or an exception thrown by a handler on a posted delivery
// (it cannot travel through the event loop): logged.
void reportUnhandledStreamError(const std::exception_ptr& error);

// What a source gives a listener. Cancels on destruction; movable, not copyable.
class Subscription {
  public:
    class Control {
      public:
        virtual ~Control() = default;
        virtual void cancel() = 0;
        virtual void pause() = 0;
        virtual void resume() = 0;
        virtual bool isPaused() const = 0;
        virtual bool isActive() const = 0;
    };

    Subscription() = default;
    explicit Subscription(std::shared_ptr<Control> control) : _control(std::move(control)) {}
    ~Subscription() { cancel(); }
    Subscription(Subscription&& other) noexcept = default;
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            _control = std::move(other._control);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    // No further events reach the handlers once this returns.
    void cancel() {
        if (auto control = std::move(_control)) control->cancel();
    }
    // Pauses are counted: each pause needs its resume. Events arriving meanwhile are held.
    void pause() {
        if (_control) _control->pause();
    }
    void resume() {
        if (_control) _control->resume();
    }
    bool isPaused() const { return _control && _control->isPaused(); }
    // Neither cancelled nor ended by the source's done event.
    bool isActive() const { return _control && _control->isActive(); }

  private:
    std::shared_ptr<Control> _control;
};

template <typename T>
struct StreamHandlers {
    std::function<void(const T&)> onData;
    std::function<void(std::exception_ptr)> onError;
    std::function<void()> onDone;
};

template <typename T>
class Stream {
  public:
    class Source {
      public:
        virtual ~Source() = default;
        virtual Subscription listen(StreamHandlers<T> handlers) = 0;
        virtual bool isBroadcast() const = 0;
    };

    // A default stream never emits anything.
    Stream() = default;
    explicit Stream(std::shared_ptr<Source> source) : _source(std::move(source)) {}

    Subscription listen(StreamHandlers<T> handlers) const {
        if (!_source) return {};
        return _source->listen(std::move(handlers));
    }
    Subscription listen(std::function<void(const T&)> onData,
                        std::function<void(std::exception_ptr)> onError = {},
                        std::function<void()> onDone = {}) const {
        return listen(StreamHandlers<T>{std::move(onData), std::move(onError), std::move(onDone)});
    }

    bool isValid() const { return _source != nullptr; }
    bool isBroadcast() const { return _source && _source->isBroadcast(); }

    // Each listen on the result listens to this stream. An exception thrown by `f` becomes an
    // error event of the result.
    template <typename F, typename U = std::decay_t<std::invoke_result_t<F&, const T&>>>
    Stream<U> map(F f) const;
    template <typename P>
    Stream<T> where(P predicate) const;

  private:
    std::shared_ptr<Source> _source;
};

namespace detail {

struct DoneEvent {};

template <typename T>
using StreamEvent = std::variant<T, std::exception_ptr, DoneEvent>;

template <typename T>
class ControllerState;

// One listener of a controller: its handlers, the events held for it while paused or not yet
// delivered, and the flush that hands them over.
template <typename T>
class ListenerRecord final : public Subscription::Control,
                             public std::enable_shared_from_this<ListenerRecord<T>> {
  public:
    ListenerRecord(std::weak_ptr<ControllerState<T>> owner, StreamHandlers<T> handlers)
        : _owner(std::move(owner)), _handlers(std::move(handlers)) {}

    void cancel() override {
        if (_finished) return;
        finish();
    }
    void pause() override {
        if (_finished) return;
        if (_pauseCount++ == 0) {
            if (auto owner = _owner.lock()) owner->listenerPaused();
        }
    }
    void resume() override {
        if (_finished || _pauseCount == 0) return;
        if (--_pauseCount == 0) {
            if (auto owner = _owner.lock()) owner->listenerResumed();
            scheduleFlush();
        }
    }
    bool isPaused() const override { return _pauseCount > 0; }
    bool isActive() const override { return !_finished; }
    bool finished() const { return _finished; }

    void deliverData(const T& value, bool sync) {
        if (_finished) return;
        if (sync && _pending.empty() && _pauseCount == 0 && !_delivering) {
            // The common case: straight to the handler, nothing stored.
            auto self = this->shared_from_this();
            {
                DeliveringGuard guard(*this);
                if (_handlers.onData) _handlers.onData(value);
            }
            if (!_pending.empty()) flush();  // what the handler added meanwhile
            return;
        }
        _pending.emplace_back(std::in_place_index<0>, value);
        sync ? flush() : scheduleFlush();
    }
    void deliverError(std::exception_ptr error, bool sync) {
        if (_finished) return;
        _pending.emplace_back(std::in_place_index<1>, std::move(error));
        sync ? flush() : scheduleFlush();
    }
    void deliverDone(bool sync) {
        if (_finished) return;
        _pending.emplace_back(std::in_place_index<2>, DoneEvent{});
        sync ? flush() : scheduleFlush();
    }
    void takePending(std::deque<StreamEvent<T>>&& events) {
        _pending = std::move(events);
        if (!_pending.empty()) scheduleFlush();
    }
    void scheduleFlush() {
        if (_flushScheduled || _finished) return;
        _flushScheduled = true;
        postToEventLoop([weak = this->weak_from_this()] {
            if (auto self = weak.lock()) {
                self->_flushScheduled = false;
                try {
                    self->flush();
                } catch (...) {
                    reportUnhandledStreamError(std::current_exception());
                }
            }
        });
    }

  private:
    // Marks a delivery in progress: events added by a handler meanwhile wait until it returns,
    // and a handler that cancels is not destroyed while it runs. When a handler throws, what is
    // left goes out on a later turn.
    struct DeliveringGuard {
        ListenerRecord& record;
        int exceptionsAtEntry;
        explicit DeliveringGuard(ListenerRecord& r)
            : record(r), exceptionsAtEntry(std::uncaught_exceptions()) {
            record._delivering = true;
        }
        ~DeliveringGuard() {
            record._delivering = false;
            if (record._finished) {
                record._handlers = {};
            } else if (std::uncaught_exceptions() > exceptionsAtEntry && !record._pending.empty() &&
                       record._pauseCount == 0) {
                record.scheduleFlush();
            }
        }
    };

    void flush() {
        if (_delivering) return;
        auto self = this->shared_from_this();
        DeliveringGuard guard(*this);
        while (!_finished && _pauseCount == 0 && !_pending.empty()) {
            StreamEvent<T> event = std::move(_pending.front());
            _pending.pop_front();
            dispatch(event);
        }
    }

    void dispatch(StreamEvent<T>& event) {
        switch (event.index()) {
            case 0:
                if (_handlers.onData) _handlers.onData(std::get<0>(event));
                break;
            case 1:
                if (_handlers.onError) {
                    _handlers.onError(std::get<1>(event));
                } else {
                    reportUnhandledStreamError(std::get<1>(event));
                }
                break;
            default: {
                auto onDone = std::move(_handlers.onDone);
                finish();
                if (onDone) onDone();
                break;
            }
        }
    }

    void finish() {
        _finished = true;
        _pending.clear();
        if (!_delivering) _handlers = {};
        if (auto owner = _owner.lock()) owner->detach(this);
    }

    std::weak_ptr<ControllerState<T>> _owner;
    StreamHandlers<T> _handlers;
    std::deque<StreamEvent<T>> _pending;
    int _pauseCount = 0;
    bool _finished = false;
    bool _delivering = false;
    bool _flushScheduled = false;
};

template <typename T>
class ControllerState final : public Stream<T>::Source,
                              public std::enable_shared_from_this<ControllerState<T>> {
  public:
    ControllerState(bool broadcast, bool sync) : _broadcast(broadcast), _sync(sync) {}

    Subscription listen(StreamHandlers<T> handlers) override {
        if (!_broadcast && _everListened) throw std::logic_error("Stream has already been listened to.");
        auto record = std::make_shared<ListenerRecord<T>>(this->weak_from_this(), std::move(handlers));
        auto keep = this->shared_from_this();
        if (!_broadcast) {
            _everListened = true;
            _listeners.push_back(record);
            record->takePending(std::move(_buffer));
            _buffer.clear();
            if (onListen) onListen();
        } else if (_closed) {
            record->deliverDone(false);
        } else {
            _listeners.push_back(record);
            if (activeCount() == 1 && onListen) onListen();
        }
        return Subscription(std::move(record));
    }
    bool isBroadcast() const override { return _broadcast; }

    void add(const T& value) {
        if (_closed) {
            qCWarning(lcStream) << "event added after close ignored";
            return;
        }
        auto keep = this->shared_from_this();
        if (!_broadcast) {
            if (!_listeners.empty()) {
                _listeners.front()->deliverData(value, _sync);
            } else if (!_everListened) {
                _buffer.emplace_back(std::in_place_index<0>, value);
            }
            return;
        }
        FiringGuard guard(*this);
        const size_t n = _listeners.size();
        for (size_t i = 0; i < n; ++i) {
            if (!_listeners[i]->finished()) _listeners[i]->deliverData(value, _sync);
        }
    }

    void addError(std::exception_ptr error) {
        if (_closed) {
            qCWarning(lcStream) << "error added after close ignored";
            return;
        }
        auto keep = this->shared_from_this();
        if (!_broadcast) {
            if (!_listeners.empty()) {
                _listeners.front()->deliverError(std::move(error), _sync);
            } else if (!_everListened) {
                _buffer.emplace_back(std::in_place_index<1>, std::move(error));
            }
            return;
        }
        FiringGuard guard(*this);
        const size_t n = _listeners.size();
        for (size_t i = 0; i < n; ++i) {
            if (!_listeners[i]->finished()) _listeners[i]->deliverError(error, _sync);
        }
    }

    void close() {
        if (_closed) return;
        _closed = true;
        auto keep = this->shared_from_this();
        if (!_broadcast) {
            if (!_listeners.empty()) {
                _listeners.front()->deliverDone(_sync);
            } else if (!_everListened) {
                _buffer.emplace_back(std::in_place_index<2>, DoneEvent{});
            }
            return;
        }
        FiringGuard guard(*this);
        const size_t n = _listeners.size();
        for (size_t i = 0; i < n; ++i) {
            if (!_listeners[i]->finished()) _listeners[i]->deliverDone(_sync);
        }
    }

    bool hasListener() const { return activeCount() > 0; }
    bool isClosed() const { return _closed; }
    bool isPaused() const {
        if (_broadcast) return false;
        if (!_listeners.empty()) return _listeners.front()->isPaused();
        return !_everListened;  // events wait for the first listener
    }

    void listenerPaused() {
        if (!_broadcast && onPause) onPause();
    }
    void listenerResumed() {
        if (!_broadcast && onResume) onResume();
    }
    void detach(ListenerRecord<T>* record) {
        auto keep = this->shared_from_this();
        auto it = std::find_if(_listeners.begin(), _listeners.end(),
                               [record](const auto& r) { return r.get() == record; });
        if (it == _listeners.end()) return;  // e.g. a late listener of a closed broadcast
        if (_firing > 0) {
            _needsCompaction = true;
        } else {
            _listeners.erase(it);
        }
        if (activeCount() == 0 && onCancel) onCancel();
    }

    void clearHooks() {
        onListen = {};
        onCancel = {};
        onPause = {};
        onResume = {};
    }

    std::function<void()> onListen;
    std::function<void()> onCancel;
    std::function<void()> onPause;
    std::function<void()> onResume;

  private:
    struct FiringGuard {
        ControllerState& state;
        explicit FiringGuard(ControllerState& s) : state(s) { ++state._firing; }
        ~FiringGuard() {
            if (--state._firing == 0 && state._needsCompaction) {
                state._needsCompaction = false;
                std::erase_if(state._listeners, [](const auto& r) { return r->finished(); });
            }
        }
    };

    size_t activeCount() const {
        size_t n = 0;
        for (const auto& r : _listeners) n += r->finished() ? 0 : 1;
        return n;
    }

    const bool _broadcast;
    const bool _sync;
    bool _closed = false;
    bool _everListened = false;
    int _firing = 0;
    bool _needsCompaction = false;
    std::vector<std::shared_ptr<ListenerRecord<T>>> _listeners;
    std::deque<StreamEvent<T>> _buffer;  // single-listener: events before the listener arrives
};

}  // namespace detail

struct StreamOptions {
    // Any number of listeners, each from the moment it listens; otherwise one listener, which
    // also receives what was added before it arrived.
    bool broadcast = false;
    // Deliver inside add(); otherwise on a later turn of the event loop.
    bool sync = false;
};

// The producing side of a Stream. Destroying the controller drops its hooks; listeners stay
// subscribed but receive nothing more.
template <typename T>
class StreamController {
  public:
    explicit StreamController(StreamOptions options = {})
        : _state(std::make_shared<detail::ControllerState<T>>(options.broadcast, options.sync)) {}
    ~StreamController() {
        if (_state) _state->clearHooks();
    }
    StreamController(StreamController&&) noexcept = default;
    StreamController& operator=(StreamController&& other) noexcept {
        if (this != &other) {
            if (_state) _state->clearHooks();
            _state = std::move(other._state);
        }
        return *this;
    }
    StreamController(const StreamController&) = delete;
    StreamController& operator=(const StreamController&) = delete;

    Stream<T> stream() const { return Stream<T>(_state); }

    void add(const T& value) { _state->add(value); }
    void addError(std::exception_ptr error) { _state->addError(std::move(error)); }
    template <typename E>
    requires std::is_base_of_v<std::exception, std::decay_t<E>>
    void addError(E&& error) { _state->addError(std::make_exception_ptr(std::forward<E>(error))); }
    // Sends the end; later adds are ignored.
    void close() { _state->close(); }

    bool hasListener() const { return _state->hasListener(); }
    bool isClosed() const { return _state->isClosed(); }
    // Single-listener: true while the listener is paused or has not arrived yet.
    bool isPaused() const { return _state->isPaused(); }

    // Hooks: the first listener arrives, the (last) listener cancels or ends, the listener
    // pauses or resumes (single-listener controllers only).
    void setOnListen(std::function<void()> f) { _state->onListen = std::move(f); }
    void setOnCancel(std::function<void()> f) { _state->onCancel = std::move(f); }
    void setOnPause(std::function<void()> f) { _state->onPause = std::move(f); }
    void setOnResume(std::function<void()> f) { _state->onResume = std::move(f); }

  private:
    std::shared_ptr<detail::ControllerState<T>> _state;
};

namespace detail {

template <typename T, typename U, typename F>
class MappedSource final : public Stream<U>::Source {
  public:
    MappedSource(Stream<T> source, F f) : _source(std::move(source)), _f(std::move(f)) {}
    Subscription listen(StreamHandlers<U> handlers) override {
        auto onError = handlers.onError;
        return _source.listen(
            StreamHandlers<T>{[f = _f, onData = std::move(handlers.onData), onError](const T& value) {
                                  std::optional<U> mapped;
                                  try {
                                      mapped.emplace(f(value));
                                  } catch (...) {
                                      if (onError) {
                                          onError(std::current_exception());
                                      } else {
                                          reportUnhandledStreamError(std::current_exception());
                                      }
                                      return;
                                  }
                                  if (onData) onData(*mapped);
                              },
                              std::move(onError), std::move(handlers.onDone)});
    }
    bool isBroadcast() const override { return _source.isBroadcast(); }

  private:
    Stream<T> _source;
    F _f;
};

template <typename T, typename P>
class FilteredSource final : public Stream<T>::Source {
  public:
    FilteredSource(Stream<T> source, P p) : _source(std::move(source)), _p(std::move(p)) {}
    Subscription listen(StreamHandlers<T> handlers) override {
        return _source.listen(
            StreamHandlers<T>{[p = _p, onData = std::move(handlers.onData)](const T& value) {
                                  if (p(value) && onData) onData(value);
                              },
                              std::move(handlers.onError), std::move(handlers.onDone)});
    }
    bool isBroadcast() const override { return _source.isBroadcast(); }

  private:
    Stream<T> _source;
    P _p;
};

}  // namespace detail

template <typename T>
template <typename F, typename U>
Stream<U> Stream<T>::map(F f) const {
    return Stream<U>(std::make_shared<detail::MappedSource<T, U, F>>(*this, std::move(f)));
}

template <typename T>
template <typename P>
Stream<T> Stream<T>::where(P predicate) const {
    return Stream<T>(std::make_shared<detail::FilteredSource<T, P>>(*this, std::move(predicate)));
}

}  // namespace kestrix
