/*
 * Describes a vehicle's actuators as plain values that builders fill in. One geometry stands
 * beside a list of output groups, which nest subgroups, channels and editable fields. Equality is
 * defaulted at each level, so comparing two configs descends through the whole tree.
 */
#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "vehicle_setup/core/editable_field.h"
#include "vehicle_setup/actuators/motor_geometry.h"

namespace kestrix {

enum class GeometryKind { multirotor, fixedWing, standardVtol, unsupported, arduPilotFrame };

struct ActuatorGeometry {
    // A geometry that is not filled in counts as unsupported rather than as some real airframe.
    GeometryKind kind = GeometryKind::unsupported;
    QString airframe;
    std::optional<EditableField> motorCount;
    std::vector<MotorGeometry> motors;
    std::optional<EditableField> surfaceCount;
    std::vector<EditableField> surfaces;
    std::vector<EditableField> frameFields;  // ArduPilot only

    bool operator==(const ActuatorGeometry&) const = default;
};

enum class OutputColumn { function, disarmed, minimum, maximum, trim, reversed };

struct OutputChannel {
    QString label;
    // Only the columns the channel has, in column order.
    std::vector<std::pair<OutputColumn, EditableField>> fields;

    // Searches the fields in order and answers null for a column the channel lacks. The pointer
    // leads into this channel's own list, so it must not outlive the channel or a change to that
    // list.
    const EditableField* field(OutputColumn column) const {
        for (const auto& [c, f] : fields) {
            if (c == column) return &f;
        }
        return nullptr;
    }
    bool operator==(const OutputChannel&) const = default;
};

struct OutputSubgroup {
    std::optional<QString> title;
    std::vector<OutputColumn> columns;
    std::vector<OutputChannel> channels;

    bool operator==(const OutputSubgroup&) const = default;
};

struct OutputGroup {
    QString name;
    std::optional<EditableField> configure;
    bool enabled = true;
    std::vector<EditableField> timers;
    std::vector<OutputSubgroup> subgroups;

    bool operator==(const OutputGroup&) const = default;
};

// How the autopilot drives its outputs: the airframe geometry and the output groups.
struct ActuatorConfig {
    ActuatorGeometry geometry;
    std::vector<OutputGroup> groups;

    bool operator==(const ActuatorConfig&) const = default;
};

}  // namespace kestrix
