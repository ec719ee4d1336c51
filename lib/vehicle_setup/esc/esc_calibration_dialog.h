#pragma once

#include <QDialog>

class QPushButton;

namespace kestrix {

class SlideToConfirm;

// Asks before scheduling the ESC calibration: only a full slide accepts; "取消" (focused) or
// closing rejects.
class EscCalibrationDialog : public QDialog {
    Q_OBJECT
  public:
    explicit EscCalibrationDialog(QWidget* parent = nullptr);

    SlideToConfirm* slider() const { return _slider; }
    QPushButton* cancelButton() const { return _cancel; }

  private:
    SlideToConfirm* _slider;
    QPushButton* _cancel;
};

}  // namespace kestrix
