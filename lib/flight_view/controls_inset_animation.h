#pragma once

#include <functional>

class QObject;
class QVariantAnimation;

namespace kestrix {

// Eases the map controls' left inset over 150 ms, handing each step to a callback.
class ControlsInsetAnimation {
public:
    ControlsInsetAnimation(QObject* owner, std::function<void(double)> onValue);

    // Restarts the easing from `from` to `to`, dropping any run in progress.
    void start(double from, double to);

private:
    QObject* _owner;
    std::function<void(double)> _onValue;
    QVariantAnimation* _animation = nullptr;  // made on first use, owned by _owner
};

}  // namespace kestrix
