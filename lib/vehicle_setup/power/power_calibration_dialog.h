#pragma once

#include <QDialog>

#include "core/stream.h"
#include "vehicle_setup/core/editable_field.h"
#include "vehicle_setup/power/power_config.h"
#include "vehicle_setup/radio/live_telemetry.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrix {

class VehicleConfigBloc;

// Derives a new voltage or current sensor scale from a meter reading, the vehicle's battery
// telemetry and the scale the vehicle uses now. The result becomes a pending edit of the setup
// state holder; nothing is written here. It follows both holders while open.
class PowerCalibrationDialog final : public QDialog {
    Q_OBJECT
  public:
    // Without the vehicle table there is no reported value.
    PowerCalibrationDialog(VehicleConfigBloc* setup, std::optional<LiveTelemetry> telemetry,
                           PowerCalibration calibration, EditableField field, QString label, QWidget* parent = nullptr);

    // What the dialog shows now.
    PowerCalculation calculation() const { return _calculation; }

  private:
    void refresh();
    void apply();

    VehicleConfigBloc* _setup;
    std::optional<LiveTelemetry> _telemetry;
    PowerCalibration _calibration;
    EditableField _field;
    QLineEdit* _measured;
    QLabel* _reported;
    QLabel* _current;
    QLabel* _result;
    QLabel* _error;
    QPushButton* _apply;
    PowerCalculation _calculation;
    Subscription _setupStates;
    Subscription _telemetryStates;
};

// Opens the calculator over `parent`, modal to its window, without waiting for it: the panel that
// asked may be rebuilt meanwhile. It goes when closed, or with `parent`.
PowerCalibrationDialog* showPowerCalibrationDialog(QWidget* parent, PowerCalibration calibration, VehicleConfigBloc* setup,
                                const EditableField& field, const QString& label,
                                std::optional<LiveTelemetry> telemetry);

}  // namespace kestrix
