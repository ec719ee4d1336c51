#pragma once

#include <optional>

#include "vehicle_setup/core/editable_field.h"

namespace kestrix {

// One motor of the airframe geometry. On PX4 x and y are the rotor position parameters; on
// ArduPilot they come from the frame's layout and testOrder is the motor-test sequence number.
struct MotorGeometry {
    int number = 1;
    double x = 0.0;  // forward
    double y = 0.0;  // right
    bool ccw = false;
    std::optional<EditableField> xField;
    std::optional<EditableField> yField;
    std::optional<EditableField> directionField;
    int testOrder = 0;  // 0 on PX4

    bool operator==(const MotorGeometry&) const = default;
};

}  // namespace kestrix
