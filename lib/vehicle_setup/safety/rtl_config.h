#pragma once

#include <optional>
#include <vector>

#include "parameters/parameter_set.h"
#include "telemetry/autopilot_kind.h"
#include "vehicle_setup/safety/safety_config.h"

namespace kestrix {

enum class RtlFirmware { px4Multicopter, px4FixedWing, arduCopter, arduPlane, arduRover };

// How the vehicle flies home, as blocks that each hold at least one field.
struct RtlConfig {
    std::optional<RtlFirmware> firmware;
    std::vector<SafetyBlock> blocks;

    std::vector<SafetySection> sections() const;
    bool supported() const;
    const SafetyBlock* block(SafetySection section) const;

    bool operator==(const RtlConfig&) const = default;
};

RtlConfig buildRtlConfig(AutopilotKind kind, const ParameterSet& params);

QString rtlPageDescription(const RtlConfig& config);

}  // namespace kestrix
