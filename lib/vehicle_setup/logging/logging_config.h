#pragma once

#include <QSet>
#include <optional>
#include <vector>

#include "parameters/parameter_set.h"
#include "telemetry/autopilot_kind.h"
#include "vehicle_setup/core/editable_field.h"

namespace kestrix {

enum class LoggingSection { storage, rateLimits, options };

struct LoggingBlock {
    LoggingSection section = LoggingSection::storage;
    std::vector<EditableField> checks;  // bit fields
    std::vector<EditableField> values;  // numbers and choices

    bool operator==(const LoggingBlock&) const = default;
};

// An ArduPilot vehicle's on-board logging settings; PX4 has none.
struct LoggingConfig {
    std::vector<LoggingBlock> blocks;  // storage, rate limits, options; empty ones left out

    bool supported() const { return !blocks.empty(); }
    std::vector<LoggingSection> sections() const;
    std::optional<LoggingBlock> block(LoggingSection section) const;
    std::vector<EditableField> fields() const;
    QSet<QString> rebootParams() const;

    bool operator==(const LoggingConfig&) const = default;
};

LoggingConfig buildLoggingConfig(AutopilotKind kind, const ParameterSet& parameters);

}  // namespace kestrix
