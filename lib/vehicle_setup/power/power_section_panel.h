#pragma once

#include <QWidget>

#include "vehicle_setup/power/power_config.h"

namespace kestrix {

class VehicleConfigBloc;

// "Disabled Batteries" for 0, else "Battery " and the instance.
QString powerSectionTitle(int instance);

// One entry of the power section: a battery in use, or the list of switched-off batteries.
class PowerSectionPanel : public QWidget {
    Q_OBJECT
  public:
    PowerSectionPanel(VehicleConfigBloc* bloc, int instance, const PowerConfig& config, bool canEdit,
                      QWidget* parent = nullptr);

  signals:
    // The operator pressed "Calculate" on a value; whoever holds the telemetry opens the calculator.
    void calculateRequested(PowerCalibration calibration, const EditableField& field, const QString& label);
};

}  // namespace kestrix
