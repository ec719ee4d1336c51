#pragma once

#include <exception>
#include <memory>
#include <utility>

#include "core/failure.h"
#include "core/keep_alive_subscription.h"
#include "core/map_transport_error.h"
#include "core/stream.h"

namespace kestrix {

// The Failure an error event stands for: a Failure as it is, anything else translated.
inline Failure asFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Failure& failure) {
        return failure;
    } catch (...) {
        return mapTransportError(std::current_exception());
    }
}

namespace detail {

template <typename T>
class FailureSource final : public Stream<T>::Source {
  public:
    FailureSource(Stream<T> source, std::shared_ptr<void> keepAlive)
        : _source(std::move(source)), _keepAlive(std::move(keepAlive)) {}

    Subscription listen(StreamHandlers<T> handlers) override {
        auto onError = [onError = std::move(handlers.onError)](std::exception_ptr error) {
            auto translated = std::make_exception_ptr(asFailure(error));
            if (onError) {
                onError(std::move(translated));
            } else {
                reportUnhandledStreamError(translated);
            }
        };
        Subscription inner = _source.listen(
            StreamHandlers<T>{std::move(handlers.onData), std::move(onError), std::move(handlers.onDone)});
        if (!_keepAlive) return inner;
        return Subscription(std::make_shared<KeepAliveSubscription>(std::move(inner), _keepAlive));
    }
    bool isBroadcast() const override { return _source.isBroadcast(); }

  private:
    Stream<T> _source;
    std::shared_ptr<void> _keepAlive;
};

}  // namespace detail

// `source` with every error event carrying a Failure (mapTransportError of the error). The
// stream and each subscription to it keep `keepAlive` alive.
template <typename T>
Stream<T> withFailures(Stream<T> source, std::shared_ptr<void> keepAlive = {}) {
    return Stream<T>(std::make_shared<detail::FailureSource<T>>(std::move(source), std::move(keepAlive)));
}

}  // namespace kestrix
