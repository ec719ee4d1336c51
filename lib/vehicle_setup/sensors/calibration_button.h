#pragma once

#include <QPushButton>
#include <functional>
#include <optional>

namespace kestrix {

// The filled blue button of every calibration action; without an action it is disabled, with a
// grey label.
class CalibrationButton : public QPushButton {
    Q_OBJECT
  public:
    CalibrationButton(const QString& label, std::function<void()> onPressed,
                      std::optional<QString> tooltip = std::nullopt, QWidget* parent = nullptr);
};

}  // namespace kestrix
