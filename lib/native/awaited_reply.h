#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "core/clock.h"
#include "core/stream.h"

namespace kestrix {

// The one answer to a request, which one coroutine awaits with a time limit:
//
//     auto reply = std::make_shared<AwaitedReply<Result>>();
//     ... a listener calls reply->complete(result) or reply->fail(error) ...
//     auto wait = AwaitedReply<Result>::within(reply, clock, limit);
//     std::optional<Result> result = co_await wait;  // none when the limit passed first
//
// The first answer counts; later ones, and answers after the limit, are ignored. A failure is
// rethrown by the await. The coroutine resumes on a later turn of the event loop, never inside
// the listener that answered; a destroyed coroutine is not resumed. Event loop only.
template <typename T>
class AwaitedReply {
    struct Waiter {
        std::coroutine_handle<> handle;
    };

  public:
    void complete(T value) {
        if (_settled) return;
        _value.emplace(std::move(value));
        settle();
    }
    void fail(std::exception_ptr error) {
        if (_settled) return;
        _error = std::move(error);
        settle();
    }

    class Awaiter {
      public:
        Awaiter(std::shared_ptr<AwaitedReply> reply, Clock& clock, Clock::Duration limit)
            : _reply(std::move(reply)), _clock(&clock), _limit(limit) {}

        bool await_ready() const noexcept { return _reply->_settled; }
        void await_suspend(std::coroutine_handle<> handle) {
            _waiter = std::make_shared<Waiter>(Waiter{handle});
            _reply->_waiter = _waiter;
            _reply->_timer = _clock->singleShot(_limit, [weak = std::weak_ptr<AwaitedReply>(_reply)] {
                if (auto reply = weak.lock()) reply->expire();
            });
        }
        std::optional<T> await_resume() {
            _reply->_timer.cancel();
            if (_reply->_error) std::rethrow_exception(_reply->_error);
            if (!_reply->_value) return std::nullopt;
            return T(*_reply->_value);
        }

      private:
        std::shared_ptr<AwaitedReply> _reply;
        Clock* _clock;
        Clock::Duration _limit;
        std::shared_ptr<Waiter> _waiter;  // dropped with a destroyed frame, which is then not resumed
    };

    static Awaiter within(std::shared_ptr<AwaitedReply> reply, Clock& clock, Clock::Duration limit) {
        return Awaiter(std::move(reply), clock, limit);
    }

  private:
    void expire() {
        if (_settled) return;
        settle();
    }
    void settle() {
        _settled = true;
        if (auto waiter = _waiter.lock()) {
            postToEventLoop([weak = std::weak_ptr<Waiter>(waiter)] {
                if (auto w = weak.lock()) w->handle.resume();
            });
        }
    }

    bool _settled = false;
    std::optional<T> _value;
    std::exception_ptr _error;
    std::weak_ptr<Waiter> _waiter;
    TimerHandle _timer;
};

}  // namespace kestrix
