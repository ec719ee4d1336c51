#pragma once

#include <QWidget>

#include "core/stream.h"
#include "vehicle_setup/sensors/sensors_config.h"

class QComboBox;

namespace kestrix {

class VehicleConfigBloc;

// Which priority slot an ArduPilot compass takes. Choosing slot k edits COMPASS_PRIOk_ID to the
// compass's device id; the compass that held slot k and this compass's old slot are left for the
// operator to move.
class CompassPriorityField : public QWidget {
    Q_OBJECT
  public:
    CompassPriorityField(VehicleConfigBloc* bloc, CompassPriority priority, QWidget* parent = nullptr);
    QComboBox* combo() const { return _combo; }

  private:
    void follow();
    void picked(int index);

    VehicleConfigBloc* _bloc;
    CompassPriority _priority;
    QComboBox* _combo;
    Subscription _subscription;
};

}  // namespace kestrix
