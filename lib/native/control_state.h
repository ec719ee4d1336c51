#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "kestrix_core.h"
#include "native/vehicle_id.h"
#include "native/controller_state.h"

namespace kestrix {

// The telemetry set the core asks the vehicle for (ABI numbers).
enum class ControlStream { defaultRate = 0, attitude = 1, position = 2 };

ControlStream toControlStream(ControllerStream stream);

// One controller-state report of the core. The 24 values in record order: attitude,
// attitude setpoint, local position, local position setpoint, six each; a value is absent when
// its group is not valid or it is not finite.
struct ControlState {
    VehicleId vehicle;
    std::int64_t timeUs = 0;
    std::uint32_t valid = 0;
    std::uint32_t updated = 0;
    std::array<std::optional<double>, 24> values;

    bool operator==(const ControlState&) const = default;

    static ControlState fromNative(const KestrixControlState& record);
};

// A controller-state sample together with the vehicle it comes from.
struct ControllerStateModel : ControllerState {
    int linkId = 0;
    int systemId = 0;

    bool operator==(const ControllerStateModel&) const = default;

    // The group from the updated word: exactly 1, 2, 4 or 8; none for any other word.
    static ControllerStateModel fromNative(const ControlState& state);
};

}  // namespace kestrix
