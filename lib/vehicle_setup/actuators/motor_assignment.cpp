/*
 * Translates between motor numbers and output function values, where function 100 + n means motor
 * n. motorOutputs() finds which parameter carries each motor, motorAssignmentEdits() turns the
 * operator's clicks into new values for those parameters, and assignmentIsOneToOne() tries the
 * edits on the outputs without changing them. No state is kept, so the last two must be given the
 * same outputs.
 */
#include "vehicle_setup/actuators/motor_assignment.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace kestrix {

MotorOutputs motorOutputs(const ActuatorConfig& config) {
    MotorOutputs outputs;
    for (const auto& group : config.groups) {
        if (!group.enabled) continue;
        for (const auto& subgroup : group.subgroups) {
            for (const auto& channel : subgroup.channels) {
                const EditableField* function = channel.field(OutputColumn::function);
                if (!function || !function->value) continue;
                const auto value = std::llround(*function->value);
                if (value < 101 || value > 112) continue;
                const int motor = static_cast<int>(value - 100);
                if (std::ranges::find(outputs, motor, &MotorOutputs::value_type::first) != outputs.end()) continue;
                outputs.emplace_back(motor, function->name);
            }
        }
    }
    std::ranges::sort(outputs, {}, &MotorOutputs::value_type::first);
    return outputs;
}

MotorAssignmentEdits motorAssignmentEdits(const MotorOutputs& outputs, const MotorObservations& observed) {
    MotorAssignmentEdits edits;
    for (const auto& [motor, position] : observed) {
        auto output = std::ranges::find(outputs, motor, &MotorOutputs::value_type::first);
        if (output == outputs.end() || position == motor) continue;
        edits.emplace_back(output->second, 100.0 + position);
    }
    return edits;
}

// With motors 1 and 2 on parameters A and B, setting only A to 102 gives 102 twice and returns
// false; also setting B to 101 gives 102 and 101 and returns true.
bool assignmentIsOneToOne(const MotorOutputs& outputs, const MotorAssignmentEdits& edits) {
    std::set<int> functions;
    for (const auto& [motor, name] : outputs) {
        int function = 100 + motor;
        for (const auto& [edited, value] : edits) {
            if (edited == name) function = static_cast<int>(std::lround(value));
        }
        if (!functions.insert(function).second) return false;
    }
    return true;
}

}  // namespace kestrix
