#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "vehicle_setup/actuators/actuator_config.h"

namespace kestrix {

// Motor number (1..12) → name of the output-function parameter that carries it, in motor order.
using MotorOutputs = std::vector<std::pair<int, QString>>;
// Motor spun → position the operator clicked, in the order they were clicked.
using MotorObservations = std::vector<std::pair<int, int>>;
// Parameter name → new value, in order.
using MotorAssignmentEdits = std::vector<std::pair<QString, double>>;

// Walks the enabled groups, their subgroups and channels in order; a function value of
// 101..112 (rounded) is motor value-100. The first output found for a motor wins.
MotorOutputs motorOutputs(const ActuatorConfig& config);

// For each observation whose motor has an output and whose position differs: the output's
// function becomes 100 + position.
MotorAssignmentEdits motorAssignmentEdits(const MotorOutputs& outputs, const MotorObservations& observed);

// True when the edits leave no motor function on two outputs: only then may they be applied.
// `outputs` are the motor outputs before the edits.
bool assignmentIsOneToOne(const MotorOutputs& outputs, const MotorAssignmentEdits& edits);

}  // namespace kestrix
