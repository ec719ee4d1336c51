#pragma once

#include <memory>
#include <utility>

#include "core/stream.h"

namespace kestrix {

// A subscription that also keeps an object alive (what its events come from) until it goes.
class KeepAliveSubscription final : public Subscription::Control {
  public:
    KeepAliveSubscription(Subscription inner, std::shared_ptr<void> keepAlive)
        : _inner(std::move(inner)), _keepAlive(std::move(keepAlive)) {}
    void cancel() override { _inner.cancel(); }
    void pause() override { _inner.pause(); }
    void resume() override { _inner.resume(); }
    bool isPaused() const override { return _inner.isPaused(); }
    bool isActive() const override { return _inner.isActive(); }

  private:
    Subscription _inner;
    std::shared_ptr<void> _keepAlive;
};

}  // namespace kestrix
