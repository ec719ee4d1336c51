#pragma once

#include <QPointer>
#include <QWidget>

#include "core/stream.h"
#include "vehicle_setup/esc/esc_calibration_dialog.h"

class QLabel;
class QPushButton;

namespace kestrix {

class VehicleConfigBloc;
struct VehicleConfigState;

// The warning, notes, calibrate button and the step list, in Chinese or in the autopilot's
// original English (the mode is the body's own).
class EscCalibrationBody : public QWidget {
    Q_OBJECT
  public:
    explicit EscCalibrationBody(QWidget* parent = nullptr);

    // Without an action the button is disabled.
    void setInputs(bool digitalProtocol, bool scheduled, bool actionOffered);
    bool englishMode() const { return _english; }
    QPushButton* calibrateButton() const { return _button; }
    QPushButton* modeToggle() const { return _toggle; }
    QString stepsText() const;
    QString warningText() const;
    bool digitalNoteShown() const;
    bool scheduledNoteShown() const;

  signals:
    void calibrate();

  private:
    void refresh();

    bool _english = false;
    bool _digital = false;
    bool _scheduled = false;
    QLabel* _warning;
    QPushButton* _toggle;
    QLabel* _digitalNote;
    QLabel* _scheduledNote;
    QPushButton* _button;
    QLabel* _steps;
};

// "Calibration": schedules the autopilot's automatic ESC calibration at the next start-up
// (ESC_CALIBRATION 3, after a slide) or cancels a scheduled one (0, at once). Both are written
// immediately, not queued. Shows nothing when the vehicle has no ESC_CALIBRATION.
class EscCalibrationPanel : public QWidget {
    Q_OBJECT
  public:
    EscCalibrationPanel(VehicleConfigBloc* bloc, QWidget* parent = nullptr);
    ~EscCalibrationPanel() override;

    EscCalibrationBody* body() const { return _body; }
    // The confirmation dialog while it is open.
    EscCalibrationDialog* dialog() const { return _dialog; }

  private:
    void render(const VehicleConfigState& state);
    void calibrate();

    VehicleConfigBloc* _bloc;
    EscCalibrationBody* _body;
    bool _scheduled = false;
    bool _hidden = false;
    QPointer<EscCalibrationDialog> _dialog;
    Subscription _subscription;
};

}  // namespace kestrix
