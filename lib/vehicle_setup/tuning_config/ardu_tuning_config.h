#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "parameters/parameter_set.h"
#include "parameters/parameter_values.h"
#include "vehicle_setup/tuning_config/tuning_gain.h"
#include "vehicle_setup/core/editable_field.h"

namespace kestrix {

enum class ArduTuningSection { flightResponse, autoTune, inFlightTuning };

enum class FlightResponseSlider { rollPitch, climb, rcFeel, spinArmed, spinMin };

// A parameter that a flight-response slider sets to factor x its own value.
struct CoupledParam {
    QString name;
    double factor = 1.0;
    bool operator==(const CoupledParam&) const = default;
};

struct FlightResponseControl {
    FlightResponseSlider slider = FlightResponseSlider::rollPitch;
    TuningGain gain;
    std::optional<double> value;
    QList<CoupledParam> coupled;  // those the set holds
    std::optional<QString> unit;

    // The slider's parameter at value and each coupled one at factor x value (6 decimals).
    ParameterValues edits(double value) const;

    bool operator==(const FlightResponseControl&) const = default;
};

// The channels the AutoTune switch may move to, and the one it is on now.
struct AutoTuneSwitch {
    QList<int> channels;
    std::optional<int> channel;
    bool operator==(const AutoTuneSwitch&) const = default;
};

struct ArduTuningConfig {
    QList<FlightResponseControl> flightResponse;
    QList<EditableField> autoTuneAxes;
    std::optional<AutoTuneSwitch> autoTuneSwitch;
    QList<EditableField> autoTuneFields;
    QList<EditableField> inFlightFields;

    // The sub-sections that have content.
    QList<ArduTuningSection> sections() const;

    bool operator==(const ArduTuningConfig&) const = default;
};

ArduTuningConfig buildArduTuning(const ParameterSet& parameters);

// Clears the AutoTune option of every other channel and sets it on channel, if given.
ParameterValues autoTuneSwitchEdits(const ParameterSet& parameters, std::optional<int> channel);

bool spinArmedTooHigh(const ParameterSet& parameters);

// "RC7_OPTION" for channel 7.
QString rcOptionParam(int channel);

}  // namespace kestrix
