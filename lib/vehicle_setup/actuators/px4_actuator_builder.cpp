/*
 * Derives the actuator page's model from a PX4 parameter set. The names present in the set decide
 * which groups, channels, columns and timers exist, following a fixed table of name prefixes,
 * while the CA_ parameters give the geometry. buildPx4Actuators() reads the rotor and surface
 * counts first, because they limit the functions that every output offers. The result is plain
 * data: actuatorFields() flattens it, and actuatorRebootParams() picks from that list the names
 * flagged for a reboot.
 */
#include "vehicle_setup/actuators/px4_actuator_builder.h"

#include <algorithm>
#include <optional>

namespace kestrix {

namespace {

using Choices = std::vector<std::pair<long long, QString>>;

// One run of numbered channels. The prefix is joined with FUNC, DIS, MIN or MAX and the channel
// number, as in PWM_MAIN_FUNC1; min and max bound the DIS, MIN and MAX values, not the function.
struct SubgroupLayout {
    QString prefix;
    std::optional<QString> title;
    QString channelLabel;
    double min;
    double max;
};

// One tab's worth of outputs. A group counts as enabled once enableParam reaches enabledFrom, and
// one without enableParam is enabled whenever it has channels. The timerPrefix is completed with a
// digit from 0 to 7.
struct GroupLayout {
    QString name;
    std::vector<SubgroupLayout> subgroups;
    std::optional<QString> enableParam;
    Choices enableChoices;
    int enabledFrom = 0;
    std::optional<QString> timerPrefix;
};

// The order here is the order of the groups in the configuration. An entry costs nothing on a
// vehicle without its parameters, since group() drops it when no channels are found.
const std::vector<GroupLayout>& groupLayouts() {
    static const std::vector<GroupLayout> layouts{
        {"SIM_GZ",
         {{"SIM_GZ_EC_", "ESCs", "ESC", 0, 1000},
          {"SIM_GZ_SV_", "Servos", "Servo", 0, 1000},
          {"SIM_GZ_WH_", "Wheels", "Wheels", 0, 200}},
         "SIM_GZ_EN",
         {{0, "Disabled"}, {1, "Enabled"}},
         1,
         std::nullopt},
        {"PWM MAIN", {{"PWM_MAIN_", std::nullopt, "MAIN", 800, 2200}}, std::nullopt, {}, 0, "PWM_MAIN_TIM"},
        {"PWM AUX", {{"PWM_AUX_", std::nullopt, "AUX", 800, 2200}}, std::nullopt, {}, 0, "PWM_AUX_TIM"},
        {"UAVCAN",
         {{"UAVCAN_EC_", "ESCs", "ESC", 0, 8191}, {"UAVCAN_SV_", "Servos", "Servo", 0, 1000}},
         "UAVCAN_ENABLE",
         {{0, "Disabled"},
          {1, "Sensors Manual Config"},
          {2, "Sensors Automatic Config"},
          {3, "Sensors and Actuators (ESCs) Automatic Config"}},
         3,
         std::nullopt},
    };
    return layouts;
}

// Function codes with their texts, in drop-down order. It also serves as the lookup for codes that
// functionChoices() has filtered out, so it must hold the full range and not just what one vehicle
// offers.
const Choices& functionTable() {
    static const Choices table = [] {
        Choices t{{0, "Disabled"}, {1, "Constant Min"}, {2, "Constant Max"}};
        for (int n = 1; n <= 12; ++n) t.emplace_back(100 + n, QStringLiteral("Motor %1").arg(n));
        for (int n = 1; n <= 8; ++n) t.emplace_back(200 + n, QStringLiteral("Servo %1").arg(n));
        for (int n = 1; n <= 6; ++n) t.emplace_back(300 + n, QStringLiteral("Peripheral via Actuator Set %1").arg(n));
        for (auto [v, text] : std::initializer_list<std::pair<long long, const char*>>{
                 {400, "Landing Gear"}, {401, "Parachute"}, {402, "RC Roll"}, {403, "RC Pitch"},
                 {404, "RC Throttle"}, {405, "RC Yaw"}, {406, "RC Flaps"}}) {
            t.emplace_back(v, QString::fromLatin1(text));
        }
        // Continues straight after RC Flaps at 406, giving codes 407 to 412.
        for (int n = 1; n <= 6; ++n) t.emplace_back(406 + n, QStringLiteral("RC AUX %1").arg(n));
        for (auto [v, text] : std::initializer_list<std::pair<long long, const char*>>{
                 {420, "Gimbal Roll"}, {421, "Gimbal Pitch"}, {422, "Gimbal Yaw"}, {430, "Gripper"},
                 {440, "Landing Gear Wheel"}, {450, "IC Engine Ignition"}, {451, "IC Engine Throttle"},
                 {452, "IC Engine Choke"}, {453, "IC Engine Starter"}, {2000, "Camera Trigger"},
                 {2032, "Camera Capture"}, {2064, "PPS Input"}, {2070, "RPM Input"}}) {
            t.emplace_back(v, QString::fromLatin1(text));
        }
        return t;
    }();
    return table;
}

// Negative codes select a protocol; positive ones are the PWM rate in Hz, which is how group() can
// word a rate that is not listed.
const Choices& timerRates() {
    static const Choices table{{-5, "DShot150"},   {-4, "DShot300"},   {-3, "DShot600"},   {-1, "OneShot"},
                               {50, "PWM 50 Hz"}, {100, "PWM 100 Hz"}, {200, "PWM 200 Hz"}, {400, "PWM 400 Hz"}};
    return table;
}

// Names more airframes than geometry() can lay out: those above 2 get their name but an
// unsupported geometry.
const Choices& airframes() {
    static const Choices table{{0, "Multirotor"},
                               {1, "Fixed Wing"},
                               {2, "Standard VTOL"},
                               {3, "Tiltrotor VTOL"},
                               {4, "Tailsitter VTOL"},
                               {5, "Rover (Ackermann)"},
                               {6, "Rover (Differential)"},
                               {7, "Motors (6DOF)"},
                               {8, "Multirotor with Tilt"},
                               {9, "Custom"},
                               {10, "Helicopter (tail ESC)"},
                               {11, "Helicopter (tail Servo)"},
                               {12, "Helicopter (Coaxial)"},
                               {13, "Rover (Mecanum)"}};
    return table;
}

const Choices& surfaceTypes() {
    static const Choices table{{0, "(Not set)"},      {1, "Left Aileron"},   {2, "Right Aileron"},
                               {3, "Elevator"},       {4, "Rudder"},         {5, "Left Elevon"},
                               {6, "Right Elevon"},   {7, "Left V-Tail"},    {8, "Right V-Tail"},
                               {9, "Left Flap"},      {10, "Right Flap"},    {11, "Airbrake"},
                               {12, "Custom"},        {13, "Left A-tail"},   {14, "Right A-tail"},
                               {15, "Single Channel Aileron"}, {16, "Steering Wheel"}, {17, "Left Spoiler"},
                               {18, "Right Spoiler"}};
    return table;
}

// An empty result means the key is not listed, which callers use both as a membership test and to
// fall back to a made-up text.
std::optional<QString> textOf(const Choices& choices, long long key) {
    for (const auto& [k, text] : choices) {
        if (k == key) return text;
    }
    return std::nullopt;
}

// Includes zero, so an upper limit of 12 gives 13 choices.
Choices counts(int upTo) {
    Choices out;
    for (int n = 0; n <= upTo; ++n) out.emplace_back(n, QString::number(n));
    return out;
}

// The drop-downs offer at most this many rotors and control surfaces.
constexpr int kMaxRotors = 12;
// These limits match Motor 1 to 12 and Servo 1 to 8 in functionTable() and the code ranges tested
// in functionChoices(); raising one means extending all three.
constexpr int kMaxSurfaces = 8;

// A count as far as the drop-down offers it: a corrupt or out-of-range value must not make the
// builder lay out millions of motors.
long long boundedCount(const ParameterSet& p, const char* name, int upTo) {
    // A missing count reads as 0. With a limit of 12, a stored 5000 becomes 12 and -1 becomes 0.
    return std::clamp<long long>(p.integer(QString::fromLatin1(name)).value_or(0), 0, upTo);
}

// Fills in what all kinds of field share; bounds, choices, bit, label and reboot flag are left to
// the caller.
EditableField field(const ParameterSet& p, const QString& name, FieldKind kind) {
    EditableField f;
    f.name = name;
    f.value = p[name];
    f.kind = kind;
    return f;
}

// Leaves out motors and servos the geometry does not have. With four rotors, 104 stays because 104
// - 100 is 4, and 105 is dropped; codes outside the two ranges pass through.
Choices functionChoices(long long rotors, long long surfaces) {
    Choices out;
    for (const auto& entry : functionTable()) {
        const long long v = entry.first;
        if (v >= 101 && v <= 112 && v - 100 > rotors) continue;
        if (v >= 201 && v <= 208 && v - 200 > surfaces) continue;
        out.push_back(entry);
    }
    return out;
}

// Keeps the output's present function selectable even when the filter removed it. With four
// rotors, an output set to 105 gets "Motor 5" appended, and a code unknown to the full table, such
// as 999, gets "Function 999". The list is taken by value, so an addition for one channel does not
// reach the others.
Choices withCurrent(Choices choices, std::optional<long long> current) {
    if (!current || textOf(choices, *current)) return choices;
    choices.emplace_back(*current,
                         textOf(functionTable(), *current).value_or(QStringLiteral("Function %1").arg(*current)));
    return choices;
}

// Counts upwards from 1 and stops at the first gap: with FUNC1, FUNC2 and FUNC4 present the result
// is 2.
int channelCount(const ParameterSet& p, const QString& prefix) {
    int n = 0;
    while (p.has(QStringLiteral("%1FUNC%2").arg(prefix).arg(n + 1))) ++n;
    return n;
}

// Builds one channel table, or nothing when its first FUNC parameter is absent. Columns are
// settled before the channels so that all rows share them.
std::optional<OutputSubgroup> subgroup(const ParameterSet& p, const SubgroupLayout& layout, const Choices& functions,
                                       const std::optional<QString>& labelOverride) {
    const int count = channelCount(p, layout.prefix);
    if (count == 0) return std::nullopt;
    OutputSubgroup out;
    out.title = layout.title;
    out.columns = {OutputColumn::function};
    const std::pair<OutputColumn, QString> optional[] = {
        {OutputColumn::disarmed, "DIS"}, {OutputColumn::minimum, "MIN"}, {OutputColumn::maximum, "MAX"}};
    for (const auto& [column, key] : optional) {
        // Channel 1 speaks for the whole subgroup: if it has no such parameter, the column is left
        // out for all channels.
        if (p.has(layout.prefix + key + "1")) out.columns.push_back(column);
    }
    const bool reversed = p.has(layout.prefix + "REV");
    if (reversed) out.columns.push_back(OutputColumn::reversed);
    const QString label = labelOverride.value_or(layout.channelLabel);
    for (int n = 1; n <= count; ++n) {
        OutputChannel channel;
        channel.label = QStringLiteral("%1 %2").arg(label).arg(n);
        auto function = field(p, QStringLiteral("%1FUNC%2").arg(layout.prefix).arg(n), FieldKind::choice);
        // The choices are made per channel because each may need its own extra entry.
        function.choices = withCurrent(functions, p.integer(function.name));
        channel.fields.emplace_back(OutputColumn::function, function);
        for (const auto& [column, key] : optional) {
            // Skips the columns ruled out above, so a channel carries fields just for the columns
            // listed.
            if (std::ranges::find(out.columns, column) == out.columns.end()) continue;
            auto f = field(p, QStringLiteral("%1%2%3").arg(layout.prefix, key).arg(n), FieldKind::integer);
            f.min = layout.min;
            f.max = layout.max;
            channel.fields.emplace_back(column, f);
        }
        if (reversed) {
            auto f = field(p, layout.prefix + "REV", FieldKind::bit);
            // All channels share the one REV parameter and differ by bit, counted from zero:
            // channel 3 uses bit 2, the mask value 4. An edit to one channel must therefore keep
            // the other bits.
            f.bit = n - 1;
            channel.fields.emplace_back(OutputColumn::reversed, f);
        }
        out.channels.push_back(std::move(channel));
    }
    return out;
}

std::optional<OutputGroup> group(const ParameterSet& p, const GroupLayout& layout, const Choices& functions) {
    // MAIN outputs that have functions but no minimum parameter are taken as simulated ones: the
    // group is then named SIM and its rows read "Channel 1" instead of "MAIN 1".
    const bool simulation =
        layout.timerPrefix == QStringLiteral("PWM_MAIN_TIM") && p.has("PWM_MAIN_FUNC1") && !p.has("PWM_MAIN_MIN1");
    OutputGroup out;
    for (const auto& s : layout.subgroups) {
        auto built = subgroup(p, s, functions, simulation ? std::optional<QString>("Channel") : std::nullopt);
        if (built) out.subgroups.push_back(std::move(*built));
    }
    // A group without channels is left out even if its enable parameter exists.
    if (out.subgroups.empty()) return std::nullopt;
    out.name = simulation ? QStringLiteral("SIM") : layout.name;
    if (layout.enableParam && p.has(*layout.enableParam)) {
        auto f = field(p, *layout.enableParam, FieldKind::choice);
        f.choices = layout.enableChoices;
        f.label = QStringLiteral("Configure");
        f.reboot = true;
        out.configure = f;
    }
    const auto enable = layout.enableParam ? p.integer(*layout.enableParam) : std::nullopt;
    // An enable parameter missing from the set does not disable the group, but one present without
    // a readable integer does. UAVCAN_ENABLE at 2 is below its threshold of 3, so that group is
    // disabled.
    out.enabled = !layout.enableParam || !p.has(*layout.enableParam) || (enable && *enable >= layout.enabledFrom);
    if (layout.timerPrefix) {
        for (int i = 0; i <= 7; ++i) {
            const QString name = *layout.timerPrefix + QString::number(i);
            // Unlike channels, timers may have gaps: a missing number is skipped and the search
            // goes on.
            if (!p.has(name)) continue;
            auto f = field(p, name, FieldKind::choice);
            // Parameter numbers start at 0 and labels at 1, so PWM_MAIN_TIM0 is shown as Timer 1.
            f.label = QStringLiteral("Timer %1").arg(i + 1);
            f.reboot = true;
            f.choices = timerRates();
            // Keeps an unlisted rate selectable: a stored 150 adds "PWM 150 Hz" to this timer's
            // own copy of the choices.
            if (auto current = p.integer(name); current && !textOf(f.choices, *current)) {
                f.choices.emplace_back(*current, QStringLiteral("PWM %1 Hz").arg(*current));
            }
            out.timers.push_back(std::move(f));
        }
    }
    return out;
}

// Reads the airframe first, since its kind decides whether rotors and surfaces are read at all and
// whether rotor fields can be edited. A missing airframe gives a dash as the name and an
// unsupported kind; an unknown code such as 42 gives "Airframe 42".
ActuatorGeometry geometry(const ParameterSet& p) {
    ActuatorGeometry g;
    const auto airframe = p.integer("CA_AIRFRAME");
    g.airframe = !airframe ? QStringLiteral("—")
                           : textOf(airframes(), *airframe).value_or(QStringLiteral("Airframe %1").arg(*airframe));
    g.kind = !airframe        ? GeometryKind::unsupported
             : *airframe == 0 ? GeometryKind::multirotor
             : *airframe == 1 ? GeometryKind::fixedWing
             : *airframe == 2 ? GeometryKind::standardVtol
                              : GeometryKind::unsupported;
    const bool hasRotors = g.kind != GeometryKind::unsupported;
    const bool hasSurfaces = g.kind == GeometryKind::fixedWing || g.kind == GeometryKind::standardVtol;
    // A fixed wing still lists its motors with position and direction, but without the fields to
    // edit them.
    const bool rotorFieldsEditable = g.kind != GeometryKind::fixedWing;
    if (hasRotors) {
        const long long rotors = boundedCount(p, "CA_ROTOR_COUNT", kMaxRotors);
        for (long long i = 0; i < rotors; ++i) {
            const QString px = QStringLiteral("CA_ROTOR%1_PX").arg(i);
            const QString py = QStringLiteral("CA_ROTOR%1_PY").arg(i);
            const QString km = QStringLiteral("CA_ROTOR%1_KM").arg(i);
            MotorGeometry m;
            // Parameters count rotors from 0 and motors are numbered from 1, so CA_ROTOR0_PX
            // belongs to motor 1. That number matches the "Motor 1" function, code 101.
            m.number = static_cast<int>(i + 1);
            m.x = p[px].value_or(0.0);
            m.y = p[py].value_or(0.0);
            // A positive coefficient means counter-clockwise; zero or a missing value reads as
            // clockwise.
            m.ccw = p[km].value_or(0.0) > 0;
            if (rotorFieldsEditable) {
                // Pairs the address of each optional field with its parameter name so that both
                // axes get the same limits. The fields stay empty when this block is skipped.
                for (auto [target, name] : {std::pair{&m.xField, px}, std::pair{&m.yField, py}}) {
                    auto f = field(p, name, FieldKind::decimal);
                    f.min = -100;
                    f.max = 100;
                    f.decimals = 2;
                    *target = f;
                }
                m.directionField = field(p, km, FieldKind::sign);
            }
            g.motors.push_back(std::move(m));
        }
        // Offered even when the count is 0, so that motors can be added from there.
        if (p.has("CA_ROTOR_COUNT")) {
            auto f = field(p, "CA_ROTOR_COUNT", FieldKind::choice);
            f.choices = counts(kMaxRotors);
            g.motorCount = f;
        }
    }
    if (hasSurfaces) {
        if (p.has("CA_SV_CS_COUNT")) {
            auto f = field(p, "CA_SV_CS_COUNT", FieldKind::choice);
            f.choices = counts(kMaxSurfaces);
            g.surfaceCount = f;
        }
        // Without the count parameter this is 0, so no surface is listed even if type parameters
        // exist.
        const long long surfaces = boundedCount(p, "CA_SV_CS_COUNT", kMaxSurfaces);
        for (long long i = 0; i < surfaces; ++i) {
            auto f = field(p, QStringLiteral("CA_SV_CS%1_TYPE").arg(i), FieldKind::choice);
            f.label = QStringLiteral("Servo %1").arg(i + 1);
            f.choices = surfaceTypes();
            g.surfaces.push_back(std::move(f));
        }
    }
    return g;
}

}  // namespace

// The counts limit the function choices whatever the airframe, including kinds whose geometry is
// unsupported. Groups are added in table order, and those without channels are skipped.
ActuatorConfig buildPx4Actuators(const ParameterSet& parameters) {
    const long long rotors = boundedCount(parameters, "CA_ROTOR_COUNT", kMaxRotors);
    const long long surfaces = boundedCount(parameters, "CA_SV_CS_COUNT", kMaxSurfaces);
    const Choices functions = functionChoices(rotors, surfaces);
    ActuatorConfig config;
    config.geometry = geometry(parameters);
    for (const auto& layout : groupLayouts()) {
        if (auto built = group(parameters, layout, functions)) config.groups.push_back(std::move(*built));
    }
    return config;
}

// Flattens the whole configuration: geometry first, then the groups. Unlike outputGroupFields(),
// it includes the channels of disabled groups. A name can occur more than once, because the
// reversed fields of a subgroup share one parameter.
std::vector<EditableField> actuatorFields(const ActuatorConfig& config) {
    std::vector<EditableField> out;
    const auto& g = config.geometry;
    if (g.motorCount) out.push_back(*g.motorCount);
    for (const auto& m : g.motors) {
        // Points at the optionals to avoid copying them: one dereference tests for a field, the
        // second reads it.
        for (const auto* f : {&m.xField, &m.yField, &m.directionField}) {
            if (*f) out.push_back(**f);
        }
    }
    if (g.surfaceCount) out.push_back(*g.surfaceCount);
    out.insert(out.end(), g.surfaces.begin(), g.surfaces.end());
    out.insert(out.end(), g.frameFields.begin(), g.frameFields.end());
    for (const auto& group : config.groups) {
        if (group.configure) out.push_back(*group.configure);
        out.insert(out.end(), group.timers.begin(), group.timers.end());
        for (const auto& subgroup : group.subgroups) {
            for (const auto& channel : subgroup.channels) {
                for (const auto& [column, f] : channel.fields) out.push_back(f);
            }
        }
    }
    return out;
}

// Collecting into a set removes repeated names. In a configuration from buildPx4Actuators(), the
// flag is set on the groups' enable parameters and on the timers.
QSet<QString> actuatorRebootParams(const ActuatorConfig& config) {
    QSet<QString> names;
    for (const auto& f : actuatorFields(config)) {
        if (f.reboot) names.insert(f.name);
    }
    return names;
}

}  // namespace kestrix
