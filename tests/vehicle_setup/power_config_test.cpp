/*
 * Checks how a parameter set becomes a battery configuration for PX4 and ArduPilot, and how a
 * meter reading becomes a new sensor scale. The first tests call the builder and the calculator
 * directly on hand-made parameter sets. The final fixture joins the two through a
 * VehicleConfigBloc over a fake repository: the configuration supplies the row, the calculator the
 * value, and the bloc must hold that value as a pending edit without writing it.
 */
#include <gtest/gtest.h>

#include "fake_vehicle_parameters.h"
#include "vehicle_setup/power/power_config.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix {
namespace {

// Marks the set as completely synchronised, so a name left out of the list stands for a parameter
// the vehicle does not have.
ParameterSet params(std::initializer_list<ParameterValues::Entry> entries) {
    return ParameterSet(ParameterValues(entries), {}, 0, 0, ParameterSyncStatus::complete);
}

// Flattens the row variants into one list in display order, so a single comparison covers both
// content and order. At most one of the three checks can match a row. A note carries no label here
// and is entered as the word "note", which keeps its position testable.
QStringList labels(const BatterySettings& battery) {
    QStringList result;
    for (const auto& row : battery.rows) {
        if (const auto* v = std::get_if<PowerValue>(&row)) result << v->label;
        if (const auto* r = std::get_if<PowerReadout>(&row)) result << r->label;
        if (std::holds_alternative<PowerNote>(row)) result << QStringLiteral("note");
    }
    return result;
}

// Returns a pointer into the battery's rows, so the configuration that owns them must stay alive
// while it is used. The first match wins, and null means that no value row has that label.
const PowerValue* valueRow(const BatterySettings& battery, const QString& label) {
    for (const auto& row : battery.rows)
        if (const auto* v = std::get_if<PowerValue>(&row); v && v->label == label) return v;
    return nullptr;
}

TEST(PowerConfig, Px4OneOnOneOff) {
    const auto config =
        buildPowerConfig(AutopilotKind::px4, params({{QStringLiteral("BAT1_SOURCE"), 0},
                                                     {QStringLiteral("BAT1_N_CELLS"), 4},
                                                     {QStringLiteral("BAT1_V_CHARGED"), 4.2},
                                                     {QStringLiteral("BAT1_V_EMPTY"), 3.5},
                                                     {QStringLiteral("BAT1_CAPACITY"), 5000},
                                                     {QStringLiteral("BAT1_V_DIV"), 10.1},
                                                     {QStringLiteral("BAT1_A_PER_V"), 36.4},
                                                     {QStringLiteral("BAT1_R_INTERNAL"), 0.005},
                                                     {QStringLiteral("BAT2_SOURCE"), -1}}));
    EXPECT_EQ(config.firmware, PowerFirmware::px4);
    // Sections list the instances that are switched on, followed by 0 for the group of disabled
    // batteries. For PX4 a source of 0 counts as on and -1 as off, so battery 1 gets its own
    // section and battery 2 falls under 0.
    EXPECT_EQ(config.sections(), (std::vector<int>{1, 0}));
    ASSERT_EQ(config.batteries.size(), 1u);
    const auto& battery = config.batteries[0];
    EXPECT_EQ(battery.label, QStringLiteral("Source"));
    EXPECT_EQ(labels(battery),
              (QStringList{"Number of Cells (in Series)", "Full Voltage (per cell)",
                           "Empty Voltage (per cell)", "Battery Max", "Battery Min", "Battery capacity",
                           "Voltage divider", "Amps per volt", "note", "Internal resistance (per cell)"}));
    // The fourth row is the computed "Battery Max": 4 cells × 4.2 V = 16.8 V. The tolerance
    // absorbs floating-point rounding.
    EXPECT_NEAR(std::get<PowerReadout>(battery.rows[3]).value, 16.8, 1e-9);
    EXPECT_EQ(valueRow(battery, "Voltage divider")->calibration, PowerCalibration::voltage);
    EXPECT_EQ(valueRow(battery, "Amps per volt")->calibration, PowerCalibration::current);
    EXPECT_EQ(valueRow(battery, "Number of Cells (in Series)")->field.choices.size(), 17u);
    // A battery that is off appears only here, together with the values that switch it on (0) and
    // off (-1).
    ASSERT_EQ(config.disabled.size(), 1u);
    EXPECT_EQ(config.disabled[0].instance, 2);
    EXPECT_EQ(config.disabled[0].enableValue, 0);
    EXPECT_EQ(config.disabled[0].disableValue, -1);

    const QSet<QString> reboot = config.rebootParams();
    EXPECT_TRUE(reboot.contains("BAT1_SOURCE"));
    // The source of a disabled battery is included too, because switching it on also takes a
    // reboot to work. The cell count is the counterexample that needs none.
    EXPECT_TRUE(reboot.contains("BAT2_SOURCE"));
    EXPECT_TRUE(reboot.contains("BAT1_V_DIV"));
    EXPECT_FALSE(reboot.contains("BAT1_N_CELLS"));
}

TEST(PowerConfig, Px4EdgeCases) {
    // A divider alone, with no source parameter, does not make a battery, so the whole
    // configuration counts as unsupported and has no sections.
    const auto none = buildPowerConfig(AutopilotKind::px4, params({{QStringLiteral("BAT1_V_DIV"), 1}}));
    EXPECT_FALSE(none.supported());
    EXPECT_TRUE(none.sections().empty());

    const auto two = buildPowerConfig(AutopilotKind::px4, params({{QStringLiteral("BAT1_SOURCE"), 0},
                                                                  {QStringLiteral("BAT1_V_DIV"), 10},
                                                                  {QStringLiteral("BAT2_SOURCE"), 1}}));
    ASSERT_EQ(two.batteries.size(), 2u);
    // With a second battery switched on, the first one's divider row no longer offers a
    // calibration, although the row itself remains.
    EXPECT_FALSE(valueRow(two.batteries[0], "Voltage divider")->calibration);

    // Parameters without an instance number belong to battery 1. Its source field is still named,
    // but its value is empty because the vehicle never reported one; that must stay distinct from
    // a source of 0, which means on.
    const auto plain = buildPowerConfig(AutopilotKind::px4, params({{QStringLiteral("BAT_N_CELLS"), 0}}));
    ASSERT_EQ(plain.batteries.size(), 1u);
    EXPECT_EQ(plain.batteries[0].instance, 1);
    EXPECT_EQ(plain.batteries[0].source.name, QStringLiteral("BAT_SOURCE"));
    EXPECT_FALSE(plain.batteries[0].source.value);
    EXPECT_EQ(labels(plain.batteries[0]), QStringList{"Number of Cells (in Series)"});

    // A source value outside the known choices is appended as its own number, so the drop-down can
    // still show what the vehicle holds.
    const auto odd = buildPowerConfig(AutopilotKind::px4, params({{QStringLiteral("BAT1_SOURCE"), 3}}));
    ASSERT_EQ(odd.batteries.size(), 1u);
    EXPECT_EQ(odd.batteries[0].source.choices.back(),
              (std::pair<long long, QString>{3, QStringLiteral("3")}));
}

TEST(PowerConfig, ArduPilot) {
    const auto config =
        buildPowerConfig(AutopilotKind::unknown, params({{QStringLiteral("SYSID_THISMAV"), 1},
                                                         {QStringLiteral("BATT_MONITOR"), 4},
                                                         {QStringLiteral("BATT_CAPACITY"), 3300},
                                                         {QStringLiteral("BATT_VOLT_MULT"), 10.1},
                                                         {QStringLiteral("BATT_AMP_PERVOLT"), 17},
                                                         {QStringLiteral("BATT_AMP_OFFSET"), 0},
                                                         {QStringLiteral("BATT2_MONITOR"), 0},
                                                         {QStringLiteral("BATT3_MONITOR"), 4}}));
    EXPECT_EQ(config.firmware, PowerFirmware::arduPilot);
    // Here a monitor value of 0 means off, the opposite of PX4's source. Battery 2 therefore drops
    // out, and the sections read 1, 3 and then 0 for the disabled group.
    EXPECT_EQ(config.sections(), (std::vector<int>{1, 3, 0}));
    const auto& first = config.batteries[0];
    EXPECT_EQ(first.label, QStringLiteral("Battery monitor"));
    EXPECT_EQ(labels(first),
              (QStringList{"Battery capacity", "Voltage multiplier", "Amps per volt", "Amps offset"}));
    EXPECT_EQ(valueRow(first, "Amps per volt")->field.name, QStringLiteral("BATT_AMP_PERVOLT"));
    EXPECT_EQ(valueRow(first, "Voltage multiplier")->calibration, PowerCalibration::voltage);
    // A monitor just switched on whose settings the vehicle has not created yet.
    const auto& third = config.batteries[1];
    ASSERT_EQ(third.rows.size(), 1u);
    EXPECT_TRUE(std::get<PowerNote>(third.rows[0]).warning);
    EXPECT_EQ(config.disabled[0].enableValue, 4);
    // For ArduPilot only the monitors need a reboot, including the one that is off. The voltage
    // multiplier does not, unlike PX4's divider.
    EXPECT_EQ(config.rebootParams(), (QSet<QString>{"BATT_MONITOR", "BATT2_MONITOR", "BATT3_MONITOR"}));

    // When both spellings of the amps-per-volt parameter exist, BATT_AMP_PERVLT is used. The
    // configuration above has only BATT_AMP_PERVOLT, and the row falls back to that.
    const auto newer =
        buildPowerConfig(AutopilotKind::arduPilot, params({{QStringLiteral("BATT_MONITOR"), 4},
                                                           {QStringLiteral("BATT_CAPACITY"), 1},
                                                           {QStringLiteral("BATT_AMP_PERVLT"), 17},
                                                           {QStringLiteral("BATT_AMP_PERVOLT"), 17}}));
    EXPECT_EQ(valueRow(newer.batteries[0], "Amps per volt")->field.name, QStringLiteral("BATT_AMP_PERVLT"));
}

TEST(PowerCalculator, Formula) {
    // The formula is scale × measured / reported: 10.1 × 12.6 / 12.0 = 10.605.
    EXPECT_NEAR(*calibratedSensorScale(10.1, 12.6, 12.0), 10.605, 1e-12);
    // The scale, the reading and the reported value must all be above zero for a ratio to mean
    // anything, so each zero, the negative scale and the NaN reading yield no result.
    EXPECT_FALSE(calibratedSensorScale(0, 12.6, 12.0));
    EXPECT_FALSE(calibratedSensorScale(-1, 12.6, 12.0));
    EXPECT_FALSE(calibratedSensorScale(10, 0, 12.0));
    EXPECT_FALSE(calibratedSensorScale(10, 12, 0));
    EXPECT_FALSE(calibratedSensorScale(10, std::nan(""), 12));
    // Each input is finite and positive, but the quotient would be around 1e924, far past the
    // double limit of about 1.8e308. The result therefore has to be checked as well as the inputs.
    EXPECT_FALSE(calibratedSensorScale(1e308, 1e308, 1e-308));
}

// The name and the five decimals matter to the expected texts: messages quote BAT1_V_DIV, and
// values print as "10.60500" or "-1.00000".
EditableField divider() {
    EditableField field;
    field.name = QStringLiteral("BAT1_V_DIV");
    field.kind = FieldKind::decimal;
    field.decimals = 5;
    return field;
}

TEST(PowerCalculator, ResultsAndErrors) {
    const auto ok =
        calculatePowerScale(PowerCalibration::voltage, divider(), 10.1, 12.0, QStringLiteral(" 12.6 "));
    EXPECT_TRUE(ok.accepted);
    EXPECT_EQ(formatFieldValue(divider(), *ok.result), QStringLiteral("10.60500"));
    EXPECT_FALSE(ok.error);

    // An empty error means the input is refused without a message.
    struct Case {
        PowerCalibration calibration;
        std::optional<double> current;
        std::optional<double> reported;
        const char* measured;
        std::optional<QString> error;
    };
    const QString range = QStringLiteral("算出的數值超出這個參數可接受的範圍。");
    // Each row spoils just one input and keeps the others usable, so the expected error can be
    // traced to that input. An empty or non-numeric reading stays silent, since the operator may
    // still be typing, while 0 and -3 are real numbers that give an out-of-range scale. A reported
    // 0 has its own text for voltage and for current.
    for (const Case& c : std::initializer_list<Case>{
             {PowerCalibration::voltage, std::nullopt, 12.0, "12",
              QStringLiteral("載具沒有回報 BAT1_V_DIV。")},
             {PowerCalibration::current, -1, 12.0, "12",
              QStringLiteral(
                  "BAT1_V_DIV 目前為 "
                  "-1.00000，無法依比例換算。請先填入電源模組規格的數值，寫入並重新開機後再計算。")},
             {PowerCalibration::voltage, 10.1, std::nullopt, "12",
              QStringLiteral("尚未收到電池遙測，無法計算。")},
             {PowerCalibration::voltage, 10.1, 0.0, "12", QStringLiteral("載具回報的電壓為 0，無法計算。")},
             {PowerCalibration::current, 10.1, 0.0, "12",
              QStringLiteral("載具回報的電流為 0，無法計算。請讓載具有穩定的耗電（例如接上負載）後再量測。")},
             {PowerCalibration::voltage, 10.1, 12.0, "", std::nullopt},
             {PowerCalibration::voltage, 10.1, 12.0, "abc", std::nullopt},
             {PowerCalibration::voltage, 10.1, 12.0, "0", range},
             {PowerCalibration::voltage, 10.1, 12.0, "-3", range},
         }) {
        const auto calc = calculatePowerScale(c.calibration, divider(), c.current, c.reported, c.measured);
        // Streams the reading into a failure message, which helps to tell which row of the table
        // failed.
        EXPECT_EQ(calc.error, c.error) << c.measured;
        EXPECT_FALSE(calc.accepted);
    }
}

class PowerCalculatorEdit : public ::testing::Test {
  protected:
    // Leaves each test with a bloc that has already loaded its parameters. The first pump lets the
    // start event be handled before the snapshot is sent, and the second lets the snapshot reach
    // the state.
    void SetUp() override {
        repo = std::make_shared<test::FakeVehicleParameters>();
        repo->identity.systemId = 1;
        bloc = std::make_unique<VehicleConfigBloc>(
            VehicleTarget{1, 1, AutopilotKind::px4, {}}, false, std::make_shared<SyncVehicleParameters>(repo),
            std::make_shared<GetVehicleIdentity>(repo), std::make_shared<WriteVehicleParameter>(repo));
        bloc->add(VehicleConfigStarted{});
        test::pump();
        repo->snapshots.add(
            params({{QStringLiteral("BAT1_SOURCE"), 0}, {QStringLiteral("BAT1_V_DIV"), 10.1}}));
        test::pump();
    }
    std::shared_ptr<test::FakeVehicleParameters> repo;
    std::unique_ptr<VehicleConfigBloc> bloc;
};

TEST_F(PowerCalculatorEdit, AppliedResultIsOnlyAPendingEdit) {
    const PowerConfig before = powerOf(bloc->state());
    // The row points into this configuration, so it has to be held in a named local; a temporary
    // would be gone after this statement.
    const PowerValue* row = valueRow(before.batteries.at(0), QStringLiteral("Voltage divider"));
    ASSERT_TRUE(row && row->calibration);
    // The scale is taken from the vehicle's loaded parameters, not from pending edits, because the
    // telemetry was produced with the value the vehicle is really using.
    const auto calc = calculatePowerScale(
        *row->calibration, row->field, bloc->state().params[row->field.name], 12.0, QStringLiteral("12.6"));
    ASSERT_TRUE(calc.accepted);
    bloc->add(VehicleConfigParameterEdited{row->field.name, *calc.result});
    test::pump();

    EXPECT_EQ(bloc->state().pending.value(QStringLiteral("BAT1_V_DIV")), 10.605);
    // The vehicle's own value stays at 10.1 while the edit is pending; the two are kept apart
    // until something is written.
    EXPECT_EQ(bloc->state().params[QStringLiteral("BAT1_V_DIV")], 10.1);
    EXPECT_TRUE(repo->writes.empty());
    // Kept: the row points into the configuration.
    const PowerConfig edited = powerOf(bloc->state());
    const PowerValue* after = valueRow(edited.batteries.at(0), QStringLiteral("Voltage divider"));
    // A configuration rebuilt from the state shows the pending 10.605 in the field, although the
    // loaded parameter is still 10.1.
    EXPECT_EQ(after->field.value, 10.605);
    EXPECT_EQ(fieldMark(bloc->state(), QStringLiteral("BAT1_V_DIV")), FieldMark::pending);
    // The divider takes effect after a reboot.
    ASSERT_EQ(bloc->state().changes().size(), 1);
    EXPECT_TRUE(bloc->state().changes()[0].reboot);
}

}  // namespace
}  // namespace kestrix
