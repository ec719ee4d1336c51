#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel {

// What one PX4 "[cal] …" status text says about the calibration running on the vehicle.
struct CalibrationText {
    enum class Kind {
        started,
        progress,   // percent
        pending,    // sides: the ones still to do
        detected,   // side: the vehicle lies on it and is sampled
        sideDone,   // side: finished, the operator turns the vehicle on another
        sideAgain,  // side: already finished, turn it on another
        done,
        failed,
        cancelled,
        other,  // a calibration text without news for the state
    };
    Kind kind = Kind::other;
    int percent = 0;
    std::uint8_t sides = 0;  // KestrixCalibrationSide masks
};

// Reads a PX4 calibration text; nothing for a text that is not one ("[cal] " prefix).
std::optional<CalibrationText> readCalibrationText(std::string_view text);

}  // namespace vantrel
