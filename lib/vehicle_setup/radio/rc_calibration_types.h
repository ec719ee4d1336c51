#pragma once

#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace kestrix {

// The four stick functions; the declared order is the order of the travel test and the mapping.
enum class RcFunction { roll, pitch, yaw, throttle };

QString rcFunctionTitle(RcFunction function);
// The word of the mapping parameter names ("RCMAP_" / "RC_MAP_" + word).
QString rcFunctionWord(RcFunction function);

// The steps of a run, in the order the run advances.
enum class RcCalStep {
    center,
    throttleUp,
    throttleDown,
    yawRight,
    yawLeft,
    rollRight,
    rollLeft,
    pitchDown,
    pitchUp,
    pitchCenter,
    switches,
    done,
    failed,
};

inline constexpr int kRcCalStepCount = 11;

// 1..11 for the operator; none for done and failed.
std::optional<int> rcCalStepNumber(RcCalStep step);
// The stick function a step moves, none for center, switches, done and failed.
std::optional<RcFunction> rcCalStepFunction(RcCalStep step);

struct RcChannelCalibration {
    int min = 1000;
    int max = 2000;
    int trim = 1500;
    bool reversed = false;

    bool operator==(const RcChannelCalibration&) const = default;
};

struct RcCalibrationResult {
    int channelCount = 0;
    // Channel number (from 1) to its range, every channel 1..channelCount present.
    std::map<int, RcChannelCalibration> channels;
    // Function to channel number, in the order the functions were detected.
    std::vector<std::pair<RcFunction, int>> detected;

    bool operator==(const RcCalibrationResult&) const = default;
};

// One RC sample: index 0 is channel 1, a channel without a value is none.
using RcSample = std::vector<std::optional<int>>;

}  // namespace kestrix
