/*
 * Builds the actuator configuration of an ArduPilot vehicle from its parameters: the motor layout
 * with the editable frame and motor settings, and the table of servo outputs. Fixed tables supply
 * the choice texts and motor positions, while the parameters decide which settings and channels
 * appear. The geometry and the outputs are built independently from the same parameter set and
 * share only the constant tables and small helpers, so their order does not matter.
 */
#include "vehicle_setup/actuators/ardupilot_actuator_builder.h"

#include <cmath>
#include <map>
#include <numbers>
#include <optional>

#include "vehicle_setup/actuators/ardupilot_frame_tables.h"

namespace kestrix {

namespace {

// Choice texts for the servo function values, built once on the first call and then shared. The
// values have gaps, 5 and 11 for instance; outputs() adds an entry of its own when a channel holds
// such a value.
const NamedValues& servoFunctions() {
    static const NamedValues table = [] {
        NamedValues t;
        auto add = [&t](long long v, const char* text) { t.emplace_back(v, QString::fromLatin1(text)); };
        // Both ends are included and the numbering starts at `first`: range(33, 40, "Motor", 1)
        // gives Motor1 for 33 up to Motor8 for 40.
        auto range = [&t](long long from, long long to, const char* stem, int first) {
            for (long long v = from; v <= to; ++v) {
                t.emplace_back(v, QString::fromLatin1(stem) + QString::number(first + (v - from)));
            }
        };
        for (auto [v, text] : std::initializer_list<std::pair<long long, const char*>>{
                 {-1, "GPIO"}, {0, "Disabled"}, {1, "RCPassThru"}, {2, "Flap"}, {3, "FlapAuto"}, {4, "Aileron"},
                 {6, "Mount1Yaw"}, {7, "Mount1Pitch"}, {8, "Mount1Roll"}, {9, "Mount1Retract"},
                 {10, "CameraTrigger"}, {12, "Mount2Yaw"}, {13, "Mount2Pitch"}, {14, "Mount2Roll"},
                 {15, "Mount2Retract"}, {16, "DifferentialSpoilerLeft1"}, {17, "DifferentialSpoilerRight1"},
                 {19, "Elevator"}, {21, "Rudder"}, {22, "SprayerPump"}, {23, "SprayerSpinner"},
                 {24, "FlaperonLeft"}, {25, "FlaperonRight"}, {26, "GroundSteering"}, {27, "Parachute"},
                 {28, "Gripper"}, {29, "LandingGear"}, {30, "EngineRunEnable"}, {31, "HeliRSC"},
                 {32, "HeliTailRSC"}}) {
            add(v, text);
        }
        range(33, 40, "Motor", 1);
        for (auto [v, text] : std::initializer_list<std::pair<long long, const char*>>{
                 {41, "TiltMotorsFront"}, {45, "TiltMotorsRear"}, {46, "TiltMotorRearLeft"},
                 {47, "TiltMotorRearRight"}}) {
            add(v, text);
        }
        range(51, 66, "RCIN", 1);
        for (auto [v, text] : std::initializer_list<std::pair<long long, const char*>>{
                 {67, "Ignition"}, {69, "Starter"}, {70, "Throttle"}, {71, "TrackerYaw"}, {72, "TrackerPitch"},
                 {73, "ThrottleLeft"}, {74, "ThrottleRight"}, {75, "TiltMotorFrontLeft"},
                 {76, "TiltMotorFrontRight"}, {77, "ElevonLeft"}, {78, "ElevonRight"}, {79, "VTailLeft"},
                 {80, "VTailRight"}, {81, "BoostThrottle"}}) {
            add(v, text);
        }
        // Continues the motor numbering of 33 to 40 in a separate block of values, so 82 is Motor9
        // and 85 is Motor12.
        range(82, 85, "Motor", 9);
        for (auto [v, text] : std::initializer_list<std::pair<long long, const char*>>{
                 {86, "DifferentialSpoilerLeft2"}, {87, "DifferentialSpoilerRight2"}, {88, "Winch"},
                 {89, "Main Sail"}, {90, "CameraISO"}, {91, "CameraAperture"}, {92, "CameraFocus"},
                 {93, "CameraShutterSpeed"}}) {
            add(v, text);
        }
        range(94, 109, "Script", 1);
        range(120, 123, "NeoPixel", 1);
        for (auto [v, text] : std::initializer_list<std::pair<long long, const char*>>{
                 {124, "RateRoll"}, {125, "RatePitch"}, {126, "RateThrust"}, {127, "RateYaw"},
                 {128, "WingSailElevator"}}) {
            add(v, text);
        }
        range(129, 131, "ProfiLED", 1);
        for (auto [v, text] : std::initializer_list<std::pair<long long, const char*>>{
                 {132, "ProfiLEDClock"}, {133, "Winch Clutch"}, {134, "SERVOn_MIN"}, {135, "SERVOn_TRIM"},
                 {136, "SERVOn_MAX"}, {137, "SailMastRotation"}, {138, "Alarm"}, {139, "Alarm Inverted"}}) {
            add(v, text);
        }
        // The number sits inside the text, which range() cannot do: 140 becomes RCIN1Scaled and
        // 155 becomes RCIN16Scaled.
        for (long long v = 140; v <= 155; ++v) t.emplace_back(v, QStringLiteral("RCIN%1Scaled").arg(v - 139));
        add(180, "CameraZoom");
        return t;
    }();
    return table;
}

// One motor of a fixed layout. The angle is in degrees from straight ahead, positive to the right,
// so 90 is right and -90 is left. The motor number is not stored; it follows from the position in
// the list.
struct LayoutMotor {
    double angle;
    bool ccw;
    int testOrder;
};

constexpr bool CW = false;
constexpr bool CCW = true;

// Layouts keyed by frame class and frame type. The order inside a list matters, because geometry()
// numbers the motors from 1 as it walks it: {1, 1} and {1, 13} put motors at the same four angles,
// but motor 2 is at -135 in the first and at -45 in the second. Sorting a list by angle or test
// order would therefore renumber the motors.
const std::map<std::pair<long long, long long>, std::vector<LayoutMotor>>& layouts() {
    static const std::map<std::pair<long long, long long>, std::vector<LayoutMotor>> table{
        {{1, 0}, {{90, CCW, 2}, {-90, CCW, 4}, {0, CW, 1}, {180, CW, 3}}},
        {{1, 1}, {{45, CCW, 1}, {-135, CCW, 3}, {-45, CW, 4}, {135, CW, 2}}},
        {{1, 3}, {{45, CW, 1}, {-135, CW, 3}, {-45, CCW, 4}, {135, CCW, 2}}},
        {{1, 6}, {{90, CW, 2}, {-90, CW, 4}, {0, CCW, 1}, {180, CCW, 3}}},
        {{1, 12}, {{135, CW, 2}, {45, CCW, 1}, {-135, CCW, 3}, {-45, CW, 4}}},
        {{1, 13}, {{45, CCW, 1}, {-45, CW, 4}, {-135, CCW, 3}, {135, CW, 2}}},
        {{1, 14}, {{45, CCW, 1}, {135, CW, 2}, {-135, CCW, 3}, {-45, CW, 4}}},
        {{1, 18}, {{135, CCW, 2}, {45, CW, 1}, {-135, CW, 3}, {-45, CCW, 4}}},
        {{2, 0}, {{0, CW, 1}, {180, CCW, 4}, {-120, CW, 5}, {60, CCW, 2}, {-60, CCW, 6}, {120, CW, 3}}},
        {{2, 1}, {{90, CW, 2}, {-90, CCW, 5}, {-30, CW, 6}, {150, CCW, 3}, {30, CCW, 1}, {-150, CW, 4}}},
        {{2, 13}, {{30, CCW, 1}, {-30, CW, 6}, {-90, CCW, 5}, {-150, CW, 4}, {150, CCW, 3}, {90, CW, 2}}},
        {{2, 14}, {{30, CCW, 1}, {90, CW, 2}, {150, CCW, 3}, {-150, CW, 4}, {-90, CCW, 5}, {-30, CW, 6}}},
        {{3, 0},
         {{0, CW, 1}, {180, CW, 5}, {45, CCW, 2}, {135, CCW, 4}, {-45, CCW, 8}, {-135, CCW, 6}, {-90, CW, 7},
          {90, CW, 3}}},
        {{3, 1},
         {{22.5, CW, 1}, {-157.5, CW, 5}, {67.5, CCW, 2}, {157.5, CCW, 4}, {-22.5, CCW, 8}, {-112.5, CCW, 6},
          {-67.5, CW, 7}, {112.5, CW, 3}}},
        {{3, 13},
         {{22.5, CCW, 1}, {-22.5, CW, 8}, {-67.5, CCW, 7}, {-112.5, CW, 6}, {-157.5, CCW, 5}, {157.5, CW, 4},
          {112.5, CCW, 3}, {67.5, CW, 2}}},
        {{3, 14},
         {{22.5, CCW, 1}, {67.5, CW, 2}, {112.5, CCW, 3}, {157.5, CW, 4}, {-157.5, CCW, 5}, {-112.5, CW, 6},
          {-67.5, CCW, 7}, {-22.5, CW, 8}}},
    };
    return table;
}

// Scans in list order, so the first entry wins if a key appears twice. An unknown key gives
// nullopt, and the caller picks the fallback text.
std::optional<QString> textOf(const NamedValues& table, long long key) {
    for (const auto& [k, text] : table) {
        if (k == key) return text;
    }
    return std::nullopt;
}

// Does not check that the parameter exists; optionalField() is the variant that does.
EditableField field(const ParameterSet& p, const QString& name, FieldKind kind) {
    EditableField f;
    f.name = name;
    f.value = p[name];
    f.kind = kind;
    return f;
}

// Collects the SERVO channels into one group with a single subgroup. Returns nullopt when not even
// the first channel exists, so that no empty table is made.
std::optional<OutputGroup> outputs(const ParameterSet& p) {
    OutputSubgroup sub;
    sub.columns = {OutputColumn::function, OutputColumn::minimum, OutputColumn::trim, OutputColumn::maximum,
                   OutputColumn::reversed};
    for (int n = 1; n <= 32; ++n) {
        const QString prefix = QStringLiteral("SERVO%1_").arg(n);
        // Channels are taken as numbered without gaps: if SERVO9_FUNCTION is missing, the list
        // ends at SERVO 8 even when higher numbers exist.
        if (!p.has(prefix + "FUNCTION")) break;
        OutputChannel channel;
        channel.label = QStringLiteral("SERVO %1").arg(n);
        auto function = field(p, prefix + "FUNCTION", FieldKind::choice);
        function.choices = servoFunctions();
        // A current value without a text gets its own entry, so the choices include what the
        // vehicle holds: 11 is added as "Function 11". Only this channel's list grows, since the
        // shared table is constant.
        if (auto current = p.integer(function.name); current && !textOf(function.choices, *current)) {
            function.choices.emplace_back(*current, QStringLiteral("Function %1").arg(*current));
        }
        channel.fields.emplace_back(OutputColumn::function, function);
        for (auto [column, key] : {std::pair{OutputColumn::minimum, "MIN"}, std::pair{OutputColumn::trim, "TRIM"},
                                   std::pair{OutputColumn::maximum, "MAX"}}) {
            auto f = field(p, prefix + key, FieldKind::integer);
            f.min = 500;
            f.max = 2200;
            channel.fields.emplace_back(column, f);
        }
        channel.fields.emplace_back(OutputColumn::reversed, field(p, prefix + "REVERSED", FieldKind::boolean));
        sub.channels.push_back(std::move(channel));
    }
    if (sub.channels.empty()) return std::nullopt;
    OutputGroup group;
    group.name = QStringLiteral("SERVO");
    group.subgroups.push_back(std::move(sub));
    return group;
}

std::optional<EditableField> optionalField(const ParameterSet& p, const QString& name, FieldKind kind,
                                           const QString& label) {
    if (!p.has(name)) return std::nullopt;
    auto f = field(p, name, kind);
    f.label = label;
    return f;
}

// Reads the frame class and type, looks up the motor layout and gathers the editable settings. The
// steps after the prefixes tolerate missing parameters, so a vehicle without a frame class still
// gets a geometry, with a dash as its name and no motors.
ActuatorGeometry geometry(const ParameterSet& p) {
    // FRAME_CLASS wins when both exist. The Q_ names are used only if Q_FRAME_CLASS is the one
    // present; with neither, the plain names are kept and the lookups find no class.
    const QString frame = (p.has("FRAME_CLASS") || !p.has("Q_FRAME_CLASS")) ? QString() : QStringLiteral("Q_");
    // The motor prefix follows the frame prefix, so the settings below come from MOT_PWM_TYPE and
    // its siblings or from Q_M_PWM_TYPE and its siblings, not a mix.
    const QString motor = frame.isEmpty() ? QStringLiteral("MOT_") : QStringLiteral("Q_M_");
    const auto frameClass = p.integer(frame + "FRAME_CLASS");
    // A missing type counts as 0, which selects layouts such as {1, 0}.
    const long long frameType = p.integer(frame + "FRAME_TYPE").value_or(0);

    ActuatorGeometry g;
    g.kind = GeometryKind::arduPilotFrame;
    // No class gives a dash, a class in the table its text, and another class n "Frame n".
    g.airframe = !frameClass ? QStringLiteral("—")
                             : textOf(arduFrameClasses(), *frameClass)
                                   .value_or(QStringLiteral("Frame %1").arg(*frameClass));
    if (frameClass) {
        // A pair without a layout leaves the motors empty; the airframe name and the settings are
        // still filled in.
        if (auto layout = layouts().find({*frameClass, frameType}); layout != layouts().end()) {
            int number = 1;
            for (const auto& m : layout->second) {
                MotorGeometry motorGeometry;
                motorGeometry.number = number++;
                const double radians = m.angle * std::numbers::pi / 180.0;
                // Puts the motor on a unit circle with x forward and y right: 45 degrees gives
                // about (0.71, 0.71), front right, and -90 gives (0, -1), left. Only the
                // proportions matter to the drawing, which scales by the farthest motor.
                motorGeometry.x = std::cos(radians);
                motorGeometry.y = std::sin(radians);
                motorGeometry.ccw = m.ccw;
                motorGeometry.testOrder = m.testOrder;
                g.motors.push_back(motorGeometry);
            }
        }
    }

    // Adds a choice setting if its parameter exists and marks it as needing a reboot; the numeric
    // settings further down are not marked. The calls fix the order of frameFields.
    auto choice = [&](const QString& name, const QString& label, const NamedValues& table) {
        if (auto f = optionalField(p, name, FieldKind::choice, label)) {
            f->choices = table;
            f->reboot = true;
            g.frameFields.push_back(*f);
        }
    };
    choice(frame + "FRAME_CLASS", "Frame Class", arduFrameClasses());
    choice(frame + "FRAME_TYPE", "Frame Type", arduFrameTypes());
    choice(motor + "PWM_TYPE", "PWM Type", arduPilotPwmTypes());
    for (auto [key, label] : {std::pair{"PWM_MIN", "PWM Min"}, std::pair{"PWM_MAX", "PWM Max"}}) {
        if (auto f = optionalField(p, motor + key, FieldKind::integer, label)) {
            f->min = 0;
            f->max = 2200;
            g.frameFields.push_back(*f);
        }
    }
    // Fractions from 0 to 1 with two decimals, unlike the whole-number PWM limits above.
    for (auto [key, label] : {std::pair{"SPIN_ARM", "Spin when armed"}, std::pair{"SPIN_MIN", "Spin minimum"},
                              std::pair{"SPIN_MAX", "Spin maximum"}}) {
        if (auto f = optionalField(p, motor + key, FieldKind::decimal, label)) {
            f->min = 0;
            f->max = 1;
            f->decimals = 2;
            g.frameFields.push_back(*f);
        }
    }
    return g;
}

}  // namespace

// Without servo channels the groups stay empty, while the geometry is set in either case.
ActuatorConfig buildArduPilotActuators(const ParameterSet& parameters) {
    ActuatorConfig config;
    config.geometry = geometry(parameters);
    if (auto group = outputs(parameters)) config.groups.push_back(std::move(*group));
    return config;
}

}  // namespace kestrix
