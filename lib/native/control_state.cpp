/*
 * Unpacks controller-state reports in two steps. ControlState::fromNative flattens the four groups
 * of the record into 24 optional values, and ControllerStateModel::fromNative splits them into
 * named groups again. Both rely on the same position, group * 6 + index, so the group order must
 * match in the two functions.
 */
#include "native/control_state.h"

#include <cmath>

namespace kestrix {

namespace {

constexpr int kGroups = 4;
constexpr int kPerGroup = 6;

// The whole word is compared, not single bits, so a word with two groups set, such as 3, gives no
// group.
std::optional<ControllerGroup> groupOf(std::uint32_t updated) {
    switch (updated) {
        case KESTRIX_CONTROL_ATTITUDE:
            return ControllerGroup::attitude;
        case KESTRIX_CONTROL_ATTITUDE_SETPOINT:
            return ControllerGroup::attitudeSetpoint;
        case KESTRIX_CONTROL_LOCAL_POSITION:
            return ControllerGroup::localPosition;
        case KESTRIX_CONTROL_LOCAL_POSITION_SETPOINT:
            return ControllerGroup::localSetpoint;
        default:
            return std::nullopt;
    }
}

// The group must be 0 to 3; group 2, for instance, reads values 12 to 17.
ControllerValues groupValues(const ControlState& state, int group) {
    ControllerValues out;
    for (int i = 0; i < kPerGroup; ++i) {
        out[static_cast<std::size_t>(i)] = state.values[static_cast<std::size_t>(group * kPerGroup + i)];
    }
    return out;
}

}  // namespace

ControlStream toControlStream(ControllerStream stream) {
    switch (stream) {
        case ControllerStream::attitude:
            return ControlStream::attitude;
        case ControllerStream::position:
            return ControlStream::position;
        case ControllerStream::defaultRate:
            break;
    }
    return ControlStream::defaultRate;
}

ControlState ControlState::fromNative(const KestrixControlState& record) {
    ControlState state;
    state.vehicle = VehicleId::fromNative(record.vehicle);
    state.timeUs = record.time_us;
    state.valid = record.valid_mask;
    state.updated = record.updated;
    // The order here is also the bit order of valid_mask.
    const float* groups[kGroups] = {record.attitude, record.attitude_setpoint, record.local_position,
                                    record.local_position_setpoint};
    for (int g = 0; g < kGroups; ++g) {
        // A mask of 5 lets groups 0 and 2 through; the values of the others stay absent.
        if ((record.valid_mask & (1u << g)) == 0) {
            continue;
        }
        for (int i = 0; i < kPerGroup; ++i) {
            const float value = groups[g][i];
            // Keeping NaN out also keeps equality usable, since a NaN never equals itself and two
            // identical reports would compare as different.
            if (std::isfinite(value)) {
                state.values[static_cast<std::size_t>(g * kPerGroup + i)] = value;
            }
        }
    }
    return state;
}

ControllerStateModel ControllerStateModel::fromNative(const ControlState& state) {
    ControllerStateModel model;
    model.timeUs = state.timeUs;
    // May be absent while the values below are still filled in.
    model.group = groupOf(state.updated);
    model.attitude = groupValues(state, 0);
    model.attitudeSetpoint = groupValues(state, 1);
    model.localPosition = groupValues(state, 2);
    model.localSetpoint = groupValues(state, 3);
    model.linkId = state.vehicle.link;
    model.systemId = state.vehicle.system;
    return model;
}

}  // namespace kestrix
