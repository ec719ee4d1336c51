/*
 * Runs one reusable animation that feeds interpolated values to the callback. The connection's
 * lambda reaches this object, so it has to outlive any run of the animation.
 */
#include "flight_view/controls_inset_animation.h"

#include <QEasingCurve>
#include <QVariantAnimation>
#include <utility>

namespace kestrix {

ControlsInsetAnimation::ControlsInsetAnimation(QObject* owner, std::function<void(double)> onValue)
    : _owner(owner), _onValue(std::move(onValue)) {}

void ControlsInsetAnimation::start(double from, double to) {
    if (!_animation) {
        _animation = new QVariantAnimation(_owner);
        _animation->setDuration(150);
        _animation->setEasingCurve(QEasingCurve::OutCubic);
        QObject::connect(_animation, &QVariantAnimation::valueChanged, _owner,
                         [this](const QVariant& value) { _onValue(value.toDouble()); });
    }
    // A running animation is halted before its end points change, so no step mixes the old run
    // with the new.
    _animation->stop();
    _animation->setStartValue(from);
    _animation->setEndValue(to);
    _animation->start();
}

}  // namespace kestrix
