#pragma once

#include <QString>
#include <optional>

#include "parameters/setup_status.h"

namespace kestrix {

// The write state of one parameter.
enum class ParameterWriteStatus { sending, confirmed, failed };

// One queued change as the apply dialog lists it.
struct ParameterChange {
    QString name;
    std::optional<double> current;  // the vehicle's value before the change
    double value = 0.0;
    bool reboot = false;

    bool operator==(const ParameterChange&) const = default;
};


// The sections of the setup page, in sidebar order.
enum class VehicleConfigSection {
    summary,
    actuators,
    safety,
    rtl,
    frame,
    motors,
    failsafes,
    flightSafety,
    sensors,
    radio,
    flightModes,
    parameters,
    pidTuning,
    armingChecks,
    power,
    logging,
    esc,
    tuning,
    tuningAdvanced,
};

// The sidebar label of a section.
QString sectionLabel(VehicleConfigSection section);

}  // namespace kestrix
