#pragma once

#include <QWidget>
#include <vector>

#include "vehicle_setup/actuators/actuator_config.h"

class QLabel;
class QVBoxLayout;

namespace kestrix {

class AirframeDiagram;
class FieldScope;
class VehicleConfigBloc;

// "Geometry: <airframe>": the motor positions and directions and the control surfaces of a PX4
// airframe, or the frame settings of an ArduPilot vehicle, with the motor drawing underneath.
// Every control edits through the setup state holder's pending edits.
class GeometryPanel : public QWidget {
    Q_OBJECT
  public:
    GeometryPanel(VehicleConfigBloc* bloc, ActuatorGeometry geometry, QWidget* parent = nullptr, double zoom = 1.0);

    // Follows a new geometry: the controls stay (and keep the focus) while only values change.
    void setGeometry(ActuatorGeometry geometry);
    const ActuatorGeometry& geometry() const { return _geometry; }
    AirframeDiagram* diagram() const { return _diagram; }

  private:
    void rebuild();
    QWidget* content();
    QWidget* px4Content();
    QWidget* arduPilotContent();
    FieldScope* control(const EditableField& field, int numberWidth, int choiceWidth, QWidget* parent);

    VehicleConfigBloc* _bloc;
    ActuatorGeometry _geometry;
    double _zoom;
    QVBoxLayout* _layout;
    QWidget* _built = nullptr;
    AirframeDiagram* _diagram = nullptr;
    // The controls in the order of geometryFields().
    std::vector<FieldScope*> _controls;
};

// The geometry's fields in the order the panel shows them.
std::vector<EditableField> geometryFields(const ActuatorGeometry& geometry);

}  // namespace kestrix
