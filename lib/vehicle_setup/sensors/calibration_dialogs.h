#pragma once

#include <QDialog>
#include <optional>

#include "native/calibration_progress.h"

class QCheckBox;

namespace kestrix {

class SlideToConfirm;

// Asks before a calibration starts. The result is the calibration to start: the dialog's own,
// the simple accelerometer calibration when that box is ticked, none when cancelled or closed.
// A compass-motor calibration starts only by sliding.
class CalibrationConfirmDialog : public QDialog {
    Q_OBJECT
  public:
    CalibrationConfirmDialog(CalibrationType type, const QString& title, const QString& body, bool offerSimple,
                             QWidget* parent = nullptr);

    std::optional<CalibrationType> chosen() const { return _chosen; }
    QCheckBox* simpleBox() const { return _simple; }
    SlideToConfirm* slider() const { return _slider; }

  private:
    void choose(CalibrationType type);

    CalibrationType _type;
    std::optional<CalibrationType> _chosen;
    QCheckBox* _simple = nullptr;
    SlideToConfirm* _slider = nullptr;
};

std::optional<CalibrationType> confirmCalibration(QWidget* parent, bool offerSimple, const QString& body,
                                                  const QString& title, CalibrationType type);

// Asks before the sensor calibration of vehicle #systemId is reset to factory values; only a
// full slide confirms.
class FactoryResetDialog : public QDialog {
    Q_OBJECT
  public:
    FactoryResetDialog(int systemId, QWidget* parent = nullptr);
    SlideToConfirm* slider() const { return _slider; }

  private:
    SlideToConfirm* _slider;
};

bool confirmFactoryReset(QWidget* parent, int systemId);

}  // namespace kestrix
