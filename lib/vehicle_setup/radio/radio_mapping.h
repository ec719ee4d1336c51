#pragma once

#include <optional>
#include <vector>

#include "parameters/parameter_set.h"
#include "telemetry/autopilot_kind.h"
#include "telemetry/drone_status.h"
#include "vehicle_setup/radio/rc_calibration_types.h"

namespace kestrix {

// The channel that carries one stick function and how that channel is calibrated.
struct RcChannelRange {
    std::optional<int> channel;  // 1..18; none when the function is not assigned
    int min = 1000;
    int max = 2000;
    int trim = 1500;
    bool reversed = false;

    // 0 at the stick's low end, 1 at its high end, reversal applied; 0.5 for an empty range.
    double fraction(double value) const;
    double trimFraction() const { return fraction(trim); }

    bool operator==(const RcChannelRange&) const = default;
};

struct RadioMapping {
    RcChannelRange roll;
    RcChannelRange pitch;
    RcChannelRange yaw;
    RcChannelRange throttle;

    const RcChannelRange& of(RcFunction function) const;
    // The functions on a channel, in the order roll, pitch, yaw, throttle.
    std::vector<RcFunction> functionsOn(int channel) const;

    bool operator==(const RadioMapping&) const = default;
};

RadioMapping radioMapping(const ParameterSet& parameters, AutopilotKind kind);

// A channel's reversal parameter: signed (PX4, -1 reversed / 1 normal) or not (ArduPilot,
// 1 reversed / 0 normal).
struct RcReverseParam {
    QString name;
    bool isSigned = false;

    bool reads(double value) const { return isSigned ? value < 0 : value != 0; }
    bool operator==(const RcReverseParam&) const = default;
};

// None when the vehicle has no such parameter.
std::optional<RcReverseParam> rcReverseParam(int channel, const ParameterSet& parameters, AutopilotKind kind);

// The live value of channel number `channel` (from 1); none beyond the reported channel count.
std::optional<int> rcLivePwm(const std::optional<RcStatus>& status, std::optional<int> channel);

}  // namespace kestrix
