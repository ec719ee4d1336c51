/*
 * Fills both hooks of MotorTestViews with the application's widgets: a lambda that makes a new
 * ActuatorTestingPanel under the given parent, and a pointer to showIdentifyMotorsDialog for the
 * identification run.
 */
#include "vehicle_setup/actuators/motor_test_views.h"

#include "vehicle_setup/actuators/actuator_testing_panel.h"
#include "vehicle_setup/actuators/identify_motors_dialog.h"

namespace kestrix {

MotorTestViews defaultMotorTestViews() {
    MotorTestViews views;
    views.testingPanel = [](ActuatorTestBloc& test, const std::vector<MotorGeometry>& motors,
                            const std::optional<QString>& blockingNote, QWidget* parent) -> QWidget* {
        return new ActuatorTestingPanel(test, motors, blockingNote, parent);
    };
    views.identify = &showIdentifyMotorsDialog;
    return views;
}

}  // namespace kestrix
