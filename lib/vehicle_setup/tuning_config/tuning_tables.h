#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "parameters/parameter_set.h"
#include "vehicle_setup/tuning_config/tuning_gain.h"
#include "vehicle_setup/core/editable_field.h"

namespace kestrix {

// The PX4 multicopter controllers: rate, attitude, velocity, position.
const QList<TuningControllerSpec>& px4CopterTuning();
// The ArduCopter rate controller with the angle gains.
const TuningControllerSpec& arduCopterTuning();
// The list holding only arduCopterTuning.
const QList<TuningControllerSpec>& arduCopterTuningSpecs();

// The gain of that parameter name in either table.
std::optional<TuningGain> pidTuningGain(const QString& name);
// Every gain of both tables, PX4 first, in table order.
const QList<TuningGain>& pidTuningGains();

bool pidTuningAvailable(const ParameterSet& parameters);
bool arduCopterTuningAvailable(const ParameterSet& parameters);

// Whether a gain of the given table carries that parameter name.
bool tuningTableHolds(const QList<TuningControllerSpec>& tables, const QString& name);

// The first table of the controller in tables (the PX4 ones when none are given), else the first.
const TuningControllerSpec& tuningSpec(TuningController controller,
                                       const QList<TuningControllerSpec>* tables = nullptr);

// The field of one related setting of a controller.
EditableField tuningSetting(const ParameterSet& parameters, const QString& name);

}  // namespace kestrix
