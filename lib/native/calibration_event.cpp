/*
 * Converts calibration requests to the core's record and its event records to values. Numbers
 * outside the known enums, and readings that hold a marker such as 255 or NaN, become empty
 * optionals, so one unknown field does not lose the rest of the event. Side masks are expanded
 * into lists by one shared function, which also serves the single current side.
 */
#include "native/calibration_event.h"

#include <cmath>

#include "core/kestrix_exception.h"
#include "native/char_array.h"

namespace kestrix {

namespace {

// The order here sets the order of every list made from a mask, and decides which side wins when
// one is picked from several.
constexpr CalibrationSide kSides[] = {CalibrationSide::down,     CalibrationSide::up,
                                      CalibrationSide::noseDown, CalibrationSide::tailDown,
                                      CalibrationSide::left,     CalibrationSide::right};

std::optional<double> finite(float value) {
    return std::isnan(value) ? std::nullopt : std::optional<double>(value);
}

// 255 marks an absent percentage; other values pass unchanged, without a cap at 100.
std::optional<int> percent(std::uint8_t value) {
    return value == 255 ? std::nullopt : std::optional<int>(value);
}

}  // namespace

// The bound must follow the enum: a new member numbered 8 would come out as none until the 7 is
// raised. The two functions below depend on their enums in the same way.
std::optional<CalibrationKind> calibrationKindFromAbi(std::int32_t number) {
    if (number >= 0 && number <= 7) {
        return static_cast<CalibrationKind>(number);
    }
    return std::nullopt;
}

std::optional<CalibrationState> calibrationStateFromAbi(std::int32_t number) {
    if (number >= 0 && number <= 5) {
        return static_cast<CalibrationState>(number);
    }
    return std::nullopt;
}

std::optional<CalibrationFailure> calibrationFailureFromAbi(std::int32_t number) {
    if (number >= 0 && number <= 5) {
        return static_cast<CalibrationFailure>(number);
    }
    return std::nullopt;
}

// A mask of 37 (32 + 4 + 1) gives down, noseDown, right. Bits 64 and 128 match no side and are
// ignored.
std::vector<CalibrationSide> calibrationSidesFromMask(std::uint8_t mask) {
    std::vector<CalibrationSide> sides;
    for (const CalibrationSide side : kSides) {
        if ((mask & static_cast<std::uint8_t>(side)) != 0) {
            sides.push_back(side);
        }
    }
    return sides;
}

void CalibrationRequest::writeTo(KestrixCalibrationRequest& record) const {
    if (requestId == 0) {
        throw KestrixInvalidArgumentException(
            QStringLiteral("requestId must be non-zero so the events can be correlated"));
    }
    record.request_id = requestId;
    record.kind = static_cast<std::uint32_t>(kind);
    record.reserved = 0;
}

CalibrationEvent CalibrationEvent::fromNative(const KestrixCalibrationEvent& record) {
    CalibrationEvent event;
    event.requestId = record.request_id;
    event.vehicle = VehicleId::fromNative(record.vehicle);
    event.kind = calibrationKindFromAbi(record.kind);
    event.state = calibrationStateFromAbi(record.state);
    event.failure = calibrationFailureFromAbi(record.failure);
    // 255 is "no result" here, not CommandResult::unknown.
    if (record.command_result != 255) {
        event.commandResult = commandResultFromAbi(record.command_result);
    }
    event.progress = percent(record.progress);
    event.sidesAsked = calibrationSidesFromMask(record.sides_asked);
    event.sidesCompleted = calibrationSidesFromMask(record.sides_done);
    // A mask of 0 leaves the current side empty; with several bits set the first in declared order
    // is taken, so 12 gives noseDown.
    const auto current = calibrationSidesFromMask(record.current_side);
    if (!current.empty()) {
        event.currentSide = current.front();
    }
    for (int i = 0; i < 3; ++i) {
        // Unreported compasses are skipped, so a list position is not a compass number: a mask of
        // 5 gives two entries with indexes 0 and 2.
        if ((record.compasses_reported >> i) & 1u) {
            event.compasses.push_back(CompassCalibration{i, percent(record.compass_progress[i]),
                                                         ((record.compasses_complete >> i) & 1u) != 0,
                                                         finite(record.compass_fitness[i])});
        }
    }
    event.compassMotInterference = finite(record.compass_mot_interference_pct);
    event.compassMotCurrent = finite(record.compass_mot_current_a);
    if (record.severity != 255) {
        event.severity = record.severity;
    }
    event.message = readCharArray(record.message);
    return event;
}

}  // namespace kestrix
