#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "vehicle_setup/actuators/motor_assignment.h"
#include "vehicle_setup/actuators/motor_geometry.h"

namespace kestrix {

class ActuatorTestBloc;
class MotorIdentifyCubit;

// Where the motor-test widgets plug into the actuators section. The section owns the test
// holder and the identification holder's inputs; these make the widgets that drive them.
struct MotorTestViews {
    // The "Actuator Testing" panel over the section's test holder, with the geometry's motors
    // and, while edits wait or are being written, the note that forbids switching the test on.
    // The panel follows the holder's state itself. The section makes it anew when the holder,
    // the motors or the note change, and deletes it before it closes the holder.
    using MakeTestingPanel =
        std::function<QWidget*(ActuatorTestBloc& test, const std::vector<MotorGeometry>& motors,
                               const std::optional<QString>& blockingNote, QWidget* parent)>;

    // Makes the identification holder: spinning starts when it is made. The dialog keeps it for
    // as long as it is open and closes it when it goes.
    using MakeIdentifyHolder = std::function<std::shared_ptr<MotorIdentifyCubit>()>;

    // Runs the identification dialog to its end (modal; a click beside it does not close it)
    // over the geometry's motors and returns the edits to make, or none when it was closed
    // without them. The section stops the motor test before and turns the edits into pending
    // edits after.
    using IdentifyMotors = std::function<std::optional<MotorAssignmentEdits>(
        QWidget* parent, const MakeIdentifyHolder& makeHolder, const std::vector<MotorGeometry>& motors)>;

    // Without it the section shows no testing panel.
    MakeTestingPanel testingPanel;
    // Without it identification is not offered.
    IdentifyMotors identify;
};

// The motor-test panel and identification dialog of the application.
MotorTestViews defaultMotorTestViews();

}  // namespace kestrix
