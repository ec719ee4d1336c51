#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "native/calibration_event.h"
#include "native/calibration_progress.h"
#include "native/command.h"

namespace kestrix {

// A calibration event for the vehicle-setup screens.
struct CalibrationProgressModel {
    int linkId = 0;
    int systemId = 0;
    CalibrationProgress progress;

    bool operator==(const CalibrationProgressModel&) const = default;

    // Nothing for an event whose kind or state is not known.
    static std::optional<CalibrationProgressModel> fromNative(const CalibrationEvent& event);
};

// The answer to a sensor factory reset; in-progress answers pass with accepted false.
struct FactoryResetAckModel {
    std::uint64_t requestId = 0;
    int systemId = 0;
    bool accepted = false;
    QString result;

    bool operator==(const FactoryResetAckModel&) const = default;

    // Nothing unless the acknowledgement is of a sensor factory reset.
    static std::optional<FactoryResetAckModel> fromNative(const CommandAck& ack);
};

}  // namespace kestrix
