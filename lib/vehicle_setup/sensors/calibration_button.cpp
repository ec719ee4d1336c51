/*
 * Styles a push button and ties its enabled state and its click to whether an action was given.
 */
#include "vehicle_setup/sensors/calibration_button.h"

namespace kestrix {

CalibrationButton::CalibrationButton(const QString& label, std::function<void()> onPressed,
                                     std::optional<QString> tooltip, QWidget* parent)
    : QPushButton(label, parent) {
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QPushButton { background: #1E9BE9; color: white; border: none;"
                                 " border-radius: 6px; padding: 6px 14px; }"
                                 "QPushButton:disabled { background: #2A3140; color: #9A9A9A; }"));
    // Must come before the connection, which moves the action away and would leave nothing
    // reliable to test here.
    setEnabled(bool(onPressed));
    if (onPressed) connect(this, &QPushButton::clicked, this, [onPressed = std::move(onPressed)] { onPressed(); });
    if (tooltip) setToolTip(*tooltip);
}

}  // namespace kestrix
