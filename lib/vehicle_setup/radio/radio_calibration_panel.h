#pragma once

#include <QWidget>
#include <optional>

#include "core/stream.h"
#include "telemetry/drone_status.h"

class QHBoxLayout;
class QLabel;
class QFrame;

namespace kestrix {

class CalibrationButton;
class RadioCalibrationCubit;
class VehicleConfigBloc;
struct RadioCalibrationState;
struct VehicleConfigState;

// Why a radio calibration cannot start now, none when it can.
std::optional<QString> radioCalibrationBlockedReason(bool armed, bool signal, bool canEdit);

// The RC calibration's prompt box, step by step, with Calibrate, Cancel / Next and OK.
class RadioCalibrationPanel : public QWidget {
    Q_OBJECT
  public:
    RadioCalibrationPanel(VehicleConfigBloc* setup, RadioCalibrationCubit* radio, QWidget* parent = nullptr);

    void setRcStatus(const std::optional<RcStatus>& rc);

  private:
    void render();

    VehicleConfigBloc* _setup;
    RadioCalibrationCubit* _radio;
    std::optional<RcStatus> _rc;
    bool _signal = false;
    QFrame* _prompt;
    QLabel* _stepLine;
    QLabel* _promptText;
    CalibrationButton* _calibrate;
    CalibrationButton* _close;
    CalibrationButton* _next;
    CalibrationButton* _cancel;
    Subscription _setupStates;
    Subscription _radioStates;
};

}  // namespace kestrix
