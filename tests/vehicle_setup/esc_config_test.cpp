/*
 * Checks how an autopilot kind and a set of parameters become the ESC configuration: which fields
 * exist, in what order, with which limits, and what the digital and calibration flags say. Most
 * cases start from one copter table and remove or change entries, wrap the result in a complete
 * parameter set, and pass it to buildEscConfig. The returned object is then compared field by
 * field.
 */
#include <gtest/gtest.h>

#include "vehicle_setup/esc/esc_config.h"

namespace kestrix {
namespace {

ParameterSet params(ParameterValues values) { return ParameterSet(values, {}, 1, 1, ParameterSyncStatus::complete); }

const ParameterValues kCopter{{"SYSID_THISMAV", 1}, {"MOT_PWM_TYPE", 0},   {"MOT_PWM_MIN", 1000},
                              {"MOT_PWM_MAX", 2000}, {"MOT_SPIN_ARM", 0.1}, {"MOT_SPIN_MIN", 0.15},
                              {"MOT_SPIN_MAX", 0.95}, {"ESC_CALIBRATION", 0}};

QStringList names(const std::vector<EditableField>& fields) {
    QStringList out;
    for (const auto& f : fields) out << f.name;
    return out;
}

// A known autopilot kind decides by itself; SYSID_THISMAV matters only when the kind is unknown.
// That is why ArduPilot passes without it and PX4 fails with it.
TEST(EscConfig, OnlyArduPilotWithAMotorOutputTypeHasContent) {
    struct Case {
        const char* what;
        AutopilotKind kind;
        ParameterValues values;
        bool supported;
    };
    ParameterValues noSysId;
    for (const auto& [name, value] : kCopter)
        if (name != QStringLiteral("SYSID_THISMAV")) noSysId.set(name, value);
    ParameterValues calibrationOnly{{"SYSID_THISMAV", 1}, {"ESC_CALIBRATION", 3}};
    for (const Case& c : {Case{"px4", AutopilotKind::px4, kCopter, false},
                          Case{"unknown without SYSID_THISMAV", AutopilotKind::unknown, noSysId, false},
                          Case{"unknown with SYSID_THISMAV", AutopilotKind::unknown, kCopter, true},
                          Case{"ardupilot", AutopilotKind::arduPilot, noSysId, true},
                          Case{"no output type, only ESC_CALIBRATION", AutopilotKind::arduPilot, calibrationOnly,
                               false}}) {
        SCOPED_TRACE(c.what);
        const EscConfig config = buildEscConfig(c.kind, params(c.values));
        EXPECT_EQ(config.supported(), c.supported);
        if (!c.supported) {
            // An unsupported result must equal a default one, so a calibration parameter on its
            // own may not leave a half-filled configuration behind.
            EXPECT_EQ(config, EscConfig{});
        }
    }
}

TEST(EscConfig, CopterFieldsInOrderWithTheirRules) {
    const EscConfig config = buildEscConfig(AutopilotKind::arduPilot, params(kCopter));
    EXPECT_EQ(names(config.fields()), (QStringList{"MOT_PWM_TYPE", "MOT_PWM_MIN", "MOT_PWM_MAX", "MOT_SPIN_ARM",
                                                   "MOT_SPIN_MIN", "MOT_SPIN_MAX"}));
    // A fatal check, because the lines below dereference the optional.
    ASSERT_TRUE(config.outputType);
    EXPECT_EQ(config.outputType->label, QStringLiteral("Output type"));
    EXPECT_EQ(config.outputType->kind, FieldKind::choice);
    EXPECT_EQ(config.outputType->choices.size(), 10u);
    EXPECT_EQ(config.outputType->choices[6], (std::pair<long long, QString>{6, "DShot600"}));

    // outputs leaves out the output type, so its indexes are one behind fields(): outputs[0] is
    // MOT_PWM_MIN and outputs[4] is MOT_SPIN_MAX.
    const EditableField& pwmMin = config.outputs[0];
    EXPECT_EQ(pwmMin.kind, FieldKind::integer);
    EXPECT_EQ(pwmMin.unit, QStringLiteral("PWM"));
    EXPECT_EQ(pwmMin.max, 2000);
    EXPECT_TRUE(pwmMin.reboot);
    const EditableField& spinMax = config.outputs[4];
    EXPECT_EQ(spinMax.label, QStringLiteral("Spin maximum"));
    EXPECT_EQ(spinMax.kind, FieldKind::decimal);
    EXPECT_EQ(spinMax.decimals, 3);
    EXPECT_EQ(spinMax.min, 0.9);
    EXPECT_EQ(spinMax.max, 1);
    EXPECT_FALSE(spinMax.unit);
    EXPECT_FALSE(spinMax.reboot);

    ASSERT_TRUE(config.calibration);
    EXPECT_EQ(config.calibration->label, QStringLiteral("ESC calibration"));
    // The spin parameters take effect without a reboot, so they must stay out of this set.
    EXPECT_EQ(config.rebootParams(), (QSet<QString>{"MOT_PWM_TYPE", "MOT_PWM_MIN", "MOT_PWM_MAX"}));
}

TEST(EscConfig, QuadplaneMotorsUseTheirOwnNames) {
    const EscConfig config = buildEscConfig(
        AutopilotKind::arduPilot, params({{"Q_M_PWM_TYPE", 5}, {"Q_M_PWM_MIN", 1100}, {"Q_M_SPIN_MAX", 0.95}}));
    // Parameters the vehicle lacks get no field, so three entries give three fields, still in the
    // usual order.
    EXPECT_EQ(names(config.fields()), (QStringList{"Q_M_PWM_TYPE", "Q_M_PWM_MIN", "Q_M_SPIN_MAX"}));
    EXPECT_TRUE(config.digitalProtocol());
    EXPECT_FALSE(config.calibration);
}

TEST(EscConfig, UnknownValuesAndFlags) {
    ParameterValues values = kCopter;
    values.set("MOT_PWM_TYPE", 11);
    values.set("ESC_CALIBRATION", 4);
    EscConfig config = buildEscConfig(AutopilotKind::arduPilot, params(values));
    ASSERT_EQ(config.outputType->choices.size(), 11u);
    // The current type is missing from the ten known ones, so it is appended under its own number
    // and can still be shown as selected.
    EXPECT_EQ(config.outputType->choices.back(), (std::pair<long long, QString>{11, "11"}));
    // A calibration value outside its table gets no choice of its own.
    EXPECT_EQ(config.calibration->choices.size(), 5u);
    EXPECT_FALSE(config.calibrationScheduled());

    struct Case {
        double type;
        double calibration;
        bool digital;
        bool scheduled;
    };
    // Fractions count as the nearest whole number: 3.6 is read as 4 and 2.9 as 3. The two flags
    // are independent, as type 0 with calibration 3 shows. Type 8 is not digital although 7 is, so
    // a plain lower limit on the type would be wrong.
    for (const Case& c : {Case{6, 3, true, true}, Case{8, 0, false, false}, Case{3.6, 2.9, true, true},
                          Case{7, 9, true, false}, Case{0, 3, false, true}}) {
        SCOPED_TRACE(c.type);
        values.set("MOT_PWM_TYPE", c.type);
        values.set("ESC_CALIBRATION", c.calibration);
        config = buildEscConfig(AutopilotKind::arduPilot, params(values));
        EXPECT_EQ(config.digitalProtocol(), c.digital);
        EXPECT_EQ(config.calibrationScheduled(), c.scheduled);
    }
}

}  // namespace
}  // namespace kestrix
