/*
 * Turns a vehicle's parameter set into editable logging fields, grouped as storage, rate limits
 * and options. buildLoggingConfig stops with an empty config unless the ArduPilot rules apply;
 * otherwise it collects fields through bits, addNumber and addChoice, which add nothing for a
 * parameter the set lacks. A block that ends up without fields is dropped, so supported() is false
 * when no known parameter is present. The LoggingConfig methods only read the finished blocks and
 * return copies, so changing a returned field leaves the config as it was.
 */
#include "vehicle_setup/logging/logging_config.h"
#include "vehicle_setup/core/autopilot_rules.h"

namespace kestrix {

namespace {

using Table = std::vector<std::pair<long long, QString>>;

// Here and in the tables below, the number is a bit position and not a mask value: position 2 is
// worth 4 in the parameter.
const Table kBackends{{0, "File"}, {1, "MAVLink"}, {2, "Block"}};

// Positions without an entry, such as 6 here, get no check box.
const Table kRoverBits{{0, "Fast Attitude"},     {1, "Medium Attitude"},   {2, "GPS"},
                       {3, "System Performance"}, {4, "Throttle"},         {5, "Navigation Tuning"},
                       {7, "IMU"},               {8, "Mission Commands"}, {9, "Battery Monitor"},
                       {10, "Rangefinder"},      {11, "Compass"},          {12, "Camera"},
                       {13, "Steering"},         {14, "RC Input-Output"},  {19, "Raw IMU"},
                       {20, "Video Stabilization"}, {21, "Optical Flow"}};

const Table kPlaneBits{{0, "Fast Attitude"},   {1, "Medium Attitude"},   {2, "GPS"},
                       {3, "Performance"},     {4, "Control Tuning"},    {5, "Navigation Tuning"},
                       {7, "IMU"},             {8, "Mission Commands"}, {9, "Battery Monitor"},
                       {10, "Compass"},        {11, "TECS"},             {12, "Camera"},
                       {13, "RC Input-Output"}, {14, "Rangefinder"},     {19, "Raw IMU"},
                       {20, "Fullrate Attitude"}, {21, "Video Stabilization"}, {22, "Fullrate Notch"}};

const Table kCopterBits{{0, "Fast Attitude"},     {1, "Medium Attitude"},  {2, "GPS"},
                        {3, "System Performance"}, {4, "Control Tuning"},  {5, "Navigation Tuning"},
                        {6, "RC input"},          {7, "IMU"},              {8, "Mission Commands"},
                        {9, "Battery Monitor"},   {10, "RC output"},       {11, "Optical Flow"},
                        {12, "PID"},              {13, "Compass"},         {15, "Camera"},
                        {17, "Motors"},           {18, "Fast IMU"},        {19, "Raw IMU"},
                        {20, "Video Stabilization"}, {21, "Fast harmonic notch logging"}};

// The same bit means different things on different vehicles: bit 10 is the rangefinder on a rover,
// the compass on a plane and RC output on a copter. The vehicle is told apart by which parameter
// its set holds, with MODE1 tested first; a set with neither parameter gets the copter table.
const Table& logBits(const ParameterSet& p) {
    if (p.has("MODE1")) return kRoverBits;
    if (p.has("THR_FAILSAFE")) return kPlaneBits;
    return kCopterBits;
}

// Gives one field per table row. They all carry the same parameter name and its whole value, and
// differ only in bit and label.
std::vector<EditableField> bits(const ParameterSet& p, const QString& name, const Table& table, bool reboot) {
    std::vector<EditableField> out;
    if (!p.has(name)) return out;
    for (const auto& [bit, text] : table) {
        EditableField f;
        f.name = name;
        f.value = p[name];
        f.kind = FieldKind::bit;
        f.label = text;
        f.bit = static_cast<int>(bit);
        f.reboot = reboot;
        out.push_back(std::move(f));
    }
    return out;
}

// The limits travel with the field and nothing is clamped here, so a vehicle value outside min and
// max is passed on unchanged.
void addNumber(std::vector<EditableField>& out, const ParameterSet& p, const QString& name, const QString& label,
               FieldKind kind, double min, double max, int decimals, std::optional<QString> unit, bool reboot) {
    if (!p.has(name)) return;
    EditableField f;
    f.name = name;
    f.value = p[name];
    f.kind = kind;
    f.label = label;
    f.min = min;
    f.max = max;
    f.decimals = decimals;
    f.unit = std::move(unit);
    f.reboot = reboot;
    out.push_back(std::move(f));
}

void addChoice(std::vector<EditableField>& out, const ParameterSet& p, const QString& name, const QString& label,
               Table choices) {
    if (!p.has(name)) return;
    EditableField f;
    f.name = name;
    f.value = p[name];
    f.kind = FieldKind::choice;
    f.label = label;
    // Works on this function's own copy of the table and has to come before the move below, after
    // which choices can no longer be relied on.
    offerCurrentChoice(choices, p.integer(name));
    f.choices = std::move(choices);
    out.push_back(std::move(f));
}

}  // namespace

std::vector<LoggingSection> LoggingConfig::sections() const {
    std::vector<LoggingSection> out;
    for (const auto& b : blocks) out.push_back(b.section);
    return out;
}

// Returns nullopt for a section that was dropped because the vehicle has none of its parameters.
std::optional<LoggingBlock> LoggingConfig::block(LoggingSection section) const {
    for (const auto& b : blocks) {
        if (b.section == section) return b;
    }
    return std::nullopt;
}

// Within a block the checks come before the values, the same order in which LoggingSectionPanel
// collects its controls.
std::vector<EditableField> LoggingConfig::fields() const {
    std::vector<EditableField> out;
    for (const auto& b : blocks) {
        out.insert(out.end(), b.checks.begin(), b.checks.end());
        out.insert(out.end(), b.values.begin(), b.values.end());
    }
    return out;
}

// Being a set, it merges the bit fields of one parameter: the three LOG_BACKEND_TYPE checks yield
// a single name.
QSet<QString> LoggingConfig::rebootParams() const {
    QSet<QString> names;
    for (const auto& f : fields()) {
        if (f.reboot) names.insert(f.name);
    }
    return names;
}

LoggingConfig buildLoggingConfig(AutopilotKind kind, const ParameterSet& p) {
    LoggingConfig config;
    const bool arduPilot = usesArduPilotRules(kind, p);
    if (!arduPilot) return config;

    // Storage checks hold two parameters in a row: the backend bits, which need a reboot, then the
    // LOG_BITMASK bits, which do not.
    LoggingBlock storage{LoggingSection::storage, bits(p, "LOG_BACKEND_TYPE", kBackends, true), {}};
    for (auto& f : bits(p, "LOG_BITMASK", logBits(p), false)) storage.checks.push_back(std::move(f));
    addNumber(storage.values, p, "LOG_MAX_FILES", "Maximum retained log files", FieldKind::integer, 2, 500, 0,
              std::nullopt, true);
    addNumber(storage.values, p, "LOG_FILE_MB_FREE", "Minimum free space (MB)", FieldKind::integer, 2, 1000, 0,
              QStringLiteral("MB"), false);

    LoggingBlock rates{LoggingSection::rateLimits, {}, {}};
    addNumber(rates.values, p, "LOG_FILE_RATEMAX", "Maximum file logging rate (Hz)", FieldKind::decimal, 0, 1000, 1,
              QStringLiteral("Hz"), false);
    addNumber(rates.values, p, "LOG_MAV_RATEMAX", "Maximum MAVLink stream rate (Hz)", FieldKind::decimal, 0, 1000, 1,
              QStringLiteral("Hz"), false);

    LoggingBlock options{LoggingSection::options, {}, {}};
    addChoice(options.values, p, "LOG_DISARMED", "Log while disarmed",
              {{0, "Disabled"}, {1, "Enabled"}, {2, "Disabled on USB connection"},
               {3, "Discard log on reboot if never armed"}});
    addChoice(options.values, p, "LOG_FILE_DSRMROT", "Rotate log file on disarm/rearm", {{0, "Disabled"}, {1, "Enabled"}});
    addChoice(options.values, p, "LOG_REPLAY", "Log extra data for EKF replay", {{0, "Disabled"}, {1, "Enabled"}});
    addChoice(options.values, p, "EK3_LOG_LEVEL", "EKF3 logging verbosity",
              {{0, "Full logging"}, {1, "XKF4 scaled innovations only"}, {2, "XKF4 and GSF only"}, {3, "Disabled"}});

    // The order of this list is the order of the blocks in the config. It holds pointers so that
    // each block can be moved out instead of copied. A set with only LOG_DISARMED, for example,
    // gives a single block, options.
    for (auto* b : {&storage, &rates, &options}) {
        if (!b->checks.empty() || !b->values.empty()) config.blocks.push_back(std::move(*b));
    }
    return config;
}

}  // namespace kestrix
