#pragma once

#include <QLoggingCategory>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/stream.h"

// State holders: an immutable, value-compared state, replaced by emitState() or an Emitter and
// offered as a stream. (Qt reserves the word "emit", hence the names.) Cubit takes method
// calls; Bloc (bloc.h) takes events.

namespace kestrix {

Q_DECLARE_LOGGING_CATEGORY(lcBloc)

namespace detail {

// Open while its handler may still emit: closed when the handler ends, when a newer event
// supersedes it, or when the holder closes.
class EmitterControl {
  public:
    bool isDone() const { return _done; }
    void close() {
        if (_done) return;
        _done = true;
        auto hooks = std::move(_onClose);
        for (auto& hook : hooks) hook();
    }
    void onClose(std::function<void()> hook) {
        if (_done) {
            hook();
        } else {
            _onClose.push_back(std::move(hook));
        }
    }

  private:
    bool _done = false;
    std::vector<std::function<void()>> _onClose;
};

template <typename State>
class StateCore {
  public:
    explicit StateCore(State initial) : _state(std::move(initial)) {}

    const State& state() const { return _state; }
    Stream<State> stream() const { return _controller.stream(); }
    bool isClosed() const { return _closed; }

    void emitState(State next) {
        if (_closed || next == _state) return;
        _state = std::move(next);
        _controller.add(_state);
    }
    std::shared_ptr<EmitterControl> newEmitter() {
        std::erase_if(_emitters, [](const auto& weak) { return weak.expired(); });
        auto control = std::make_shared<EmitterControl>();
        if (_closed) control->close();
        _emitters.push_back(control);
        return control;
    }
    void close() {
        if (_closed) return;
        _closed = true;
        auto emitters = std::move(_emitters);
        for (auto& weak : emitters) {
            if (auto control = weak.lock()) control->close();
        }
        _controller.close();
    }

  private:
    State _state;
    StreamController<State> _controller{StreamOptions{.broadcast = true, .sync = true}};
    bool _closed = false;
    std::vector<std::weak_ptr<EmitterControl>> _emitters;
};

template <typename T>
class OnEachAwaiter;

}  // namespace detail

// What a handler emits through. Cheap to copy; stays valid after the holder is gone, when
// emits are simply ignored. After every co_await a handler checks isDone() before it touches
// its holder: the holder may have been closed or destroyed meanwhile.
template <typename State>
class Emitter {
  public:
    Emitter(std::shared_ptr<detail::StateCore<State>> core, std::shared_ptr<detail::EmitterControl> control)
        : _core(std::move(core)), _control(std::move(control)) {}

    void operator()(State next) const {
        if (!isDone()) _core->emitState(std::move(next));
    }
    bool isDone() const { return _control->isDone(); }
    // The holder's current state.
    const State& state() const { return _core->state(); }

    // Listens to `stream` until it ends or this emitter is done, calling onData for each item
    // while the emitter is open. Errors go to onError; without one the first error ends the
    // wait and is rethrown.
    template <typename T, typename OnData>
    QCoro::Task<void> onEach(Stream<T> stream, OnData onData) const {
        std::function<void(const T&)> data(std::move(onData));
        std::function<void(std::exception_ptr)> error;
        co_await detail::OnEachAwaiter<T>(_control, std::move(stream), std::move(data), std::move(error));
    }
    template <typename T, typename OnData, typename OnError>
    QCoro::Task<void> onEach(Stream<T> stream, OnData onData, OnError onError) const {
        std::function<void(const T&)> data(std::move(onData));
        std::function<void(std::exception_ptr)> error(std::move(onError));
        co_await detail::OnEachAwaiter<T>(_control, std::move(stream), std::move(data), std::move(error));
    }

  private:
    std::shared_ptr<detail::StateCore<State>> _core;
    std::shared_ptr<detail::EmitterControl> _control;
};

namespace detail {

template <typename T>
class OnEachAwaiter {
  public:
    OnEachAwaiter(std::shared_ptr<EmitterControl> control, Stream<T> stream,
                  std::function<void(const T&)> onData, std::function<void(std::exception_ptr)> onError)
        : _control(std::move(control)),
          _stream(std::move(stream)),
          _onData(std::move(onData)),
          _onError(std::move(onError)) {}
    // Moved only before it suspends (the compiler may move it into the coroutine frame).
    OnEachAwaiter(OnEachAwaiter&&) noexcept = default;
    OnEachAwaiter& operator=(OnEachAwaiter&&) = delete;
    ~OnEachAwaiter() {
        if (_wake) _wake->alive = false;
    }

    bool await_ready() const noexcept { return _control->isDone(); }
    void await_suspend(std::coroutine_handle<> handle) {
        _wake = std::make_shared<Wake>();
        _wake->handle = handle;
        std::weak_ptr<Wake> weak = _wake;
        std::weak_ptr<EmitterControl> control = _control;
        _subscription = _stream.listen(
            [control, onData = _onData](const T& value) {
                auto open = control.lock();
                if (open && !open->isDone() && onData) onData(value);
            },
            [weak, onError = _onError](std::exception_ptr error) {
                if (onError) {
                    onError(std::move(error));
                } else if (auto wake = weak.lock(); wake && !wake->error) {
                    wake->error = std::move(error);
                    wakeUp(weak);
                }
            },
            [weak] { wakeUp(weak); });
        _control->onClose([weak] { wakeUp(weak); });
    }
    void await_resume() {
        _subscription.cancel();
        if (_wake && _wake->error) std::rethrow_exception(_wake->error);
    }

  private:
    struct Wake {
        std::coroutine_handle<> handle;
        bool alive = true;
        bool woken = false;
        std::exception_ptr error;
    };
    // The waiting coroutine resumes on a later turn, never inside the event that ended it.
    static void wakeUp(const std::weak_ptr<Wake>& weak) {
        auto wake = weak.lock();
        if (!wake || wake->woken) return;
        wake->woken = true;
        postToEventLoop([weak] {
            if (auto w = weak.lock(); w && w->alive) w->handle.resume();
        });
    }

    std::shared_ptr<EmitterControl> _control;
    Stream<T> _stream;
    std::function<void(const T&)> _onData;
    std::function<void(std::exception_ptr)> _onError;
    Subscription _subscription;
    std::shared_ptr<Wake> _wake;
};

}  // namespace detail

// A state holder driven by method calls:
//
//   struct CounterState { int count = 0; bool operator==(const CounterState&) const = default; };
//   class CounterCubit : public Cubit<CounterState> {
//   public:
//       CounterCubit() : Cubit(CounterState{}) {}
//       void increment() { emitState({state().count + 1}); }
//   };
//
// A method that awaits takes an emitter() first and checks it after each co_await.
template <typename State>
class Cubit {
  public:
    explicit Cubit(State initial) : _core(std::make_shared<detail::StateCore<State>>(std::move(initial))) {}
    virtual ~Cubit() { _core->close(); }
    Cubit(const Cubit&) = delete;
    Cubit& operator=(const Cubit&) = delete;

    const State& state() const { return _core->state(); }
    // Every new state, synchronously, to any number of listeners; ends when the holder closes.
    Stream<State> stream() const { return _core->stream(); }
    bool isClosed() const { return _core->isClosed(); }
    // Ends the state stream; later emits are ignored.
    virtual void close() { _core->close(); }

  protected:
    // Ignored when equal to the current state or after close.
    void emitState(State next) { _core->emitState(std::move(next)); }
    // An emitter that is done once the holder is closed or destroyed.
    Emitter<State> emitter() const { return Emitter<State>(_core, _core->newEmitter()); }

    std::shared_ptr<detail::StateCore<State>> core() const { return _core; }

  private:
    std::shared_ptr<detail::StateCore<State>> _core;
};

}  // namespace kestrix
