#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "parameters/parameter_metadata.h"
#include "parameters/parameter_set.h"
#include "telemetry/autopilot_kind.h"
#include "telemetry/flight_mode_choice.h"
#include "vehicle_setup/core/editable_field.h"

namespace kestrix {

// A PX4 function switch: its row text, its word in the channel monitor and its channel field.
struct FlightModeSwitch {
    QString label;
    QString shortLabel;
    EditableField field;

    bool operator==(const FlightModeSwitch&) const = default;
};

// An ArduPilot auxiliary channel (6..16) and the field of its "_OPTION" parameter.
struct RcSwitchOption {
    int channel = 0;
    EditableField field;

    bool operator==(const RcSwitchOption&) const = default;
};

// Which channel selects the flight mode, the modes of its six positions, and what the other
// switch channels do.
struct FlightModeSettings {
    bool arduPilot = false;
    EditableField modeChannel;
    std::vector<EditableField> modeSlots;  // positions 1..6 ("slots" is taken by Qt)
    std::vector<FlightModeSwitch> switches;  // PX4 only
    std::vector<RcSwitchOption> options;     // ArduPilot only

    bool supported() const { return modeChannel.value.has_value(); }
    // The mode channel when it is 1..18.
    std::optional<int> modeChannelNumber() const;
    // Channel number to the short words of what it carries, mode channel first.
    std::map<int, QStringList> channelLabels() const;

    bool operator==(const FlightModeSettings&) const = default;
};

// An RC channel's calibration as PX4 reads it for its switches.
struct Px4ChannelCalibration {
    int min = 1000;
    int max = 2000;
    int trim = 1500;
    int deadzone = 0;
    bool reversed = false;

    // The stick position in -1..1.
    double normalize(int pwm) const;
    bool operator==(const Px4ChannelCalibration&) const = default;
};

// Custom mode number (or RC option value) to its name.
using ChoiceNames = std::vector<std::pair<long long, QString>>;

FlightModeSettings flightModeSettings(const ParameterSet& parameters, AutopilotKind kind,
                                      const QList<FlightModeChoice>& availableModes, const ChoiceNames& rcOptionNames);

// The RC option names from the first "RCn_OPTION" description; empty while none is known.
ChoiceNames rcOptionNames(const ParameterMetadata& metadata);

Px4ChannelCalibration px4ChannelCalibration(const ParameterSet& parameters, int channel);
// The PX4 six-position switch rule.
int px4ModeSlot(int pwm, const Px4ChannelCalibration& calibration);
// The position 1..6 the mode switch stands in; none without a mode channel or a live value.
std::optional<int> activeFlightModeSlot(const FlightModeSettings& settings, const ParameterSet& parameters,
                                        std::optional<int> livePwm);

}  // namespace kestrix
