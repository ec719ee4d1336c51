#pragma once

#include <QPushButton>

namespace kestrix {

// The filled blue action button of the calibration panels; its label turns grey when disabled.
class CalibrationButton : public QPushButton {
    Q_OBJECT
  public:
    explicit CalibrationButton(const QString& label, QWidget* parent = nullptr);
};

}  // namespace kestrix
