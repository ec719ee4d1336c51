#pragma once

#include <functional>

#include "vehicle_setup/controls/calibration_button.h"

namespace kestrix {

// A calibration button that runs `onPressed`; without one it is disabled.
inline CalibrationButton* calibrationActionButton(const QString& label, std::function<void()> onPressed) {
    auto* button = new CalibrationButton(label);
    button->setEnabled(bool(onPressed));
    if (onPressed) QObject::connect(button, &QPushButton::clicked, button, std::move(onPressed));
    return button;
}

}  // namespace kestrix
