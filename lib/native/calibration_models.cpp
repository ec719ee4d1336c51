/*
 * Turns calibration events and command acknowledgements from the core into plain values for the
 * setup screens. Sides, states and failures go through a switch each, while the calibration kind
 * is cast by position, so a new kind must take the same place in both enumerations. Both
 * fromNative functions filter first and return nothing for input that does not concern them, so
 * callers must test the result before using it. No state is kept between events; each model is
 * built from its one event alone.
 */
#include "native/calibration_models.h"

namespace kestrix {

namespace {

VehicleSide vehicleSideOf(CalibrationSide side) {
    switch (side) {
        case CalibrationSide::down:
            return VehicleSide::down;
        case CalibrationSide::up:
            return VehicleSide::up;
        case CalibrationSide::noseDown:
            return VehicleSide::noseDown;
        case CalibrationSide::tailDown:
            return VehicleSide::tailDown;
        case CalibrationSide::left:
            return VehicleSide::left;
        case CalibrationSide::right:
            return VehicleSide::right;
    }
    // A value that matches no case ends up here and reads as down, so the function always returns
    // a side.
    return VehicleSide::down;
}

// The set drops duplicates and sorts by the declaration order of VehicleSide: up, down, up becomes
// down, up. The order of the report is lost, and an empty list gives an empty set.
std::set<VehicleSide> vehicleSidesOf(const std::vector<CalibrationSide>& sides) {
    std::set<VehicleSide> out;
    for (const CalibrationSide side : sides) {
        out.insert(vehicleSideOf(side));
    }
    return out;
}

CalibrationPhase phaseOf(CalibrationState state) {
    switch (state) {
        case CalibrationState::starting:
            return CalibrationPhase::starting;
        case CalibrationState::running:
            return CalibrationPhase::running;
        case CalibrationState::waiting:
            return CalibrationPhase::waitingForSide;
        case CalibrationState::succeeded:
            return CalibrationPhase::succeeded;
        case CalibrationState::failed:
            return CalibrationPhase::failed;
        case CalibrationState::cancelled:
            return CalibrationPhase::cancelled;
    }
    // An unmatched state counts as failed, which isFinal() treats as an end.
    return CalibrationPhase::failed;
}

CalibrationFailureReason reasonOf(std::optional<CalibrationFailure> failure) {
    // An absent failure reads as none, so events without one need no special handling by the
    // caller.
    switch (failure.value_or(CalibrationFailure::none)) {
        case CalibrationFailure::none:
            return CalibrationFailureReason::none;
        case CalibrationFailure::rejected:
            return CalibrationFailureReason::rejected;
        case CalibrationFailure::autopilot:
            return CalibrationFailureReason::autopilot;
        case CalibrationFailure::timeout:
            return CalibrationFailureReason::timeout;
        case CalibrationFailure::linkLost:
            return CalibrationFailureReason::linkLost;
        case CalibrationFailure::cancelRefused:
            return CalibrationFailureReason::cancelRefused;
    }
    return CalibrationFailureReason::none;
}

CalibrationRejection rejectionOf(std::optional<CommandResult> result) {
    // An absent result is taken as unknown and so becomes other, as do accepted, inProgress,
    // canceled and timeout.
    switch (result.value_or(CommandResult::unknown)) {
        case CommandResult::temporarilyRejected:
            return CalibrationRejection::temporarilyRejected;
        case CommandResult::denied:
            return CalibrationRejection::denied;
        case CommandResult::unsupported:
            return CalibrationRejection::unsupported;
        case CommandResult::failed:
            return CalibrationRejection::failed;
        default:
            return CalibrationRejection::other;
    }
}

}  // namespace

std::optional<CalibrationProgressModel> CalibrationProgressModel::fromNative(const CalibrationEvent& event) {
    // Must stay ahead of the dereferences of kind and state below.
    if (!event.kind || !event.state) {
        return std::nullopt;
    }
    CalibrationProgress p;
    p.requestId = event.requestId;
    // Both enumerations list the calibrations in the same order.
    p.type = static_cast<CalibrationType>(static_cast<int>(*event.kind));
    p.phase = phaseOf(*event.state);
    p.failureReason = reasonOf(event.failure);
    // For every other reason the rejection stays absent, even if the event carries a command
    // result.
    if (p.failureReason == CalibrationFailureReason::rejected) {
        p.rejection = rejectionOf(event.commandResult);
    }
    p.progress = event.progress;
    p.sidesAsked = vehicleSidesOf(event.sidesAsked);
    p.sidesCompleted = vehicleSidesOf(event.sidesCompleted);
    if (event.currentSide) {
        p.currentSide = vehicleSideOf(*event.currentSide);
    }
    for (const CompassCalibration& c : event.compasses) {
        // The event's index 0 becomes compass 1.
        p.compasses.push_back(CompassCalibrationProgress{c.index + 1, c.progress, c.complete, c.fitness});
    }
    p.interference = event.compassMotInterference;
    p.current = event.compassMotCurrent;
    // Without text there is no message at all, whatever the severity says.
    if (!event.message.isEmpty()) {
        p.message = CalibrationMessage{event.message, event.severity.value_or(6)};
    }
    return CalibrationProgressModel{event.vehicle.link, event.vehicle.system, std::move(p)};
}

std::optional<FactoryResetAckModel> FactoryResetAckModel::fromNative(const CommandAck& ack) {
    // The command is optional; an empty one compares unequal, so an acknowledgement of an
    // unrecognised command also returns here.
    if (ack.command != CommandType::sensorFactoryReset) {
        return std::nullopt;
    }
    // accepted is false both for a refusal and for inProgress; only the result name tells them
    // apart.
    return FactoryResetAckModel{ack.requestId, ack.vehicle.system, ack.result == CommandResult::accepted,
                                commandResultName(ack.result)};
}

}  // namespace kestrix
