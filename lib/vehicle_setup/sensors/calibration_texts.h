#pragma once

#include <QString>

#include "core/failure.h"
#include "native/calibration_progress.h"

namespace kestrix {

QString vehicleSideLabel(VehicleSide side);
// What the operator should do now, or how the calibration ended.
QString calibrationPhaseText(const CalibrationProgress& progress);
QString calibrationFailureText(const CalibrationProgress& progress);
// A start, proceed or cancel that could not be sent.
QString calibrationActionFailureText(const Failure& failure);

}  // namespace kestrix
