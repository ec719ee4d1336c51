/*
 * Drives the calculator dialog through its child widgets and checks both what it shows and what it
 * hands to the configuration bloc. Each test loads vehicle parameters with start(), opens the
 * dialog on one parameter's row, pushes battery telemetry through a local cubit and types a meter
 * reading. The expectations then follow the dialog as it recalculates on new telemetry, new text
 * and the armed state. An applied result has to end up as a pending edit, with nothing written to
 * the vehicle.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "screenshot_support.h"
#include "vehicle_config_fixture.h"
#include "vehicle_setup/power/power_calibration_dialog.h"

namespace kestrix {
namespace {

using test::pump;

// The application's telemetry as far as the calculator reads it.
class FakeTelemetry final : public Cubit<TelemetryState> {
  public:
    FakeTelemetry() : Cubit(TelemetryState{}) {}
    // Builds the next state from the current one, so entries of other vehicles survive. The drone
    // itself starts fresh on each call, so everything except voltage and current falls back to its
    // defaults.
    void battery(int systemId, std::optional<double> volts, std::optional<double> amps) {
        DroneStatus drone;
        drone.battery.voltage = volts;
        drone.battery.current = amps;
        TelemetryState next = state();
        next.vehicles = next.vehicles.with(systemId, drone);
        emitState(std::move(next));
    }
};

class PowerCalibrationDialogTest : public test::VehicleConfigFixture {
  protected:
    // Finds the row by parameter name rather than by label, within battery 1, so the loaded
    // parameters must yield that battery. A name without a row records a failure and returns null,
    // which is why callers assert on the pointer before using it.
    std::unique_ptr<PowerCalibrationDialog> open(const QString& name, PowerCalibration calibration,
                                                 FakeTelemetry* source) {
        std::optional<LiveTelemetry> table;
        // The lambda keeps the raw pointer, so the source must outlive the dialog. The fixture's
        // telemetry member does, because a dialog local to the test body is destroyed first.
        if (source) table = LiveTelemetry{[source] { return source->state(); }, source->stream()};
        const PowerConfig power = powerOf(bloc->state());
        for (const auto& row : power.battery(1)->rows)
            if (const auto* value = std::get_if<PowerValue>(&row); value && value->field.name == name)
                return std::make_unique<PowerCalibrationDialog>(bloc.get(), table, calibration, value->field,
                                                                value->label);
        ADD_FAILURE() << "no value " << name.toStdString();
        return nullptr;
    }
    QString text(QDialog& dialog, const char* name) { return dialog.findChild<QLabel*>(name)->text(); }
    void type(QDialog& dialog, const QString& text) { dialog.findChild<QLineEdit*>("measured")->setText(text); }
    QPushButton* apply(QDialog& dialog) { return dialog.findChild<QPushButton*>("apply"); }

    test::DarkTheme theme;
    FakeTelemetry telemetry;
};

// The PX4 voltage divider: 10.1 × 12.6 V measured / 12.00 V reported.
TEST_F(PowerCalibrationDialogTest, AMeterReadingBecomesAPendingScale) {
    start(AutopilotKind::px4, {{"BAT1_SOURCE", 0}, {"BAT1_N_CELLS", 4}, {"BAT1_V_DIV", 10.1}, {"BAT1_A_PER_V", 0}});
    auto dialog = open("BAT1_V_DIV", PowerCalibration::voltage, &telemetry);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Calculate Voltage divider");
    EXPECT_EQ(text(*dialog, "error"), "尚未收到電池遙測，無法計算。");

    telemetry.battery(1, 12.0, 3.0);
    EXPECT_EQ(text(*dialog, "reported"), "12.00 V");
    EXPECT_EQ(text(*dialog, "current"), "10.10000");
    EXPECT_TRUE(dialog->findChild<QLabel*>("error")->isHidden());  // nothing typed yet: no error
    EXPECT_EQ(text(*dialog, "result"), "—");
    EXPECT_FALSE(apply(*dialog)->isEnabled());

    // The spaces show that the reading is trimmed before it is parsed: 10.1 × 12.6 / 12.0 =
    // 10.605, displayed with five decimals.
    type(*dialog, " 12.6 ");
    dialog->show();
    pump();
    test::saveScreenshot(dialog->grab().toImage(), "power_calibration_dialog.png");
    EXPECT_EQ(text(*dialog, "result"), "10.60500");
    ASSERT_TRUE(apply(*dialog)->isEnabled());
    // A reading of 0 parses, but scales to 10.1 × 0 / 12.0 = 0, which is out of range and has to
    // disable a button that was enabled a moment ago.
    type(*dialog, "0");
    EXPECT_EQ(text(*dialog, "error"), "算出的數值超出這個參數可接受的範圍。");
    EXPECT_FALSE(apply(*dialog)->isEnabled());
    type(*dialog, "12.6");
    QTest::mouseClick(apply(*dialog), Qt::LeftButton);
    pump();
    EXPECT_EQ(bloc->state().pending.value("BAT1_V_DIV"), 10.605);
    EXPECT_TRUE(repo->writes.empty());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(PowerCalibrationDialogTest, ACurrentScaleOfZeroAndAnUnloadedVehicleExplainThemselves) {
    start(AutopilotKind::px4, {{"BAT1_SOURCE", 0}, {"BAT1_N_CELLS", 4}, {"BAT1_V_DIV", 10.1}, {"BAT1_A_PER_V", 0}});
    auto zero = open("BAT1_A_PER_V", PowerCalibration::current, &telemetry);
    ASSERT_TRUE(zero);
    telemetry.battery(1, 12.0, 0.0);
    type(*zero, "5");
    // The reported current is 0 as well, yet the message is about the parameter: the scale is
    // checked before the telemetry. A scale of 0 cannot be corrected by a ratio, since 0 times
    // anything stays 0.
    EXPECT_TRUE(text(*zero, "error").startsWith("BAT1_A_PER_V 目前為 "));
    EXPECT_TRUE(text(*zero, "error").endsWith("請先填入電源模組規格的數值，寫入並重新開機後再計算。"));

    bloc->add(VehicleConfigParameterEdited{"BAT1_A_PER_V", 36.4});  // a pending scale is not the vehicle's
    pump();
    EXPECT_TRUE(text(*zero, "error").startsWith("BAT1_A_PER_V 目前為 "));
}

TEST_F(PowerCalibrationDialogTest, ArmingTheVehicleDisablesTheApply) {
    start(AutopilotKind::px4, {{"BAT1_SOURCE", 0}, {"BAT1_N_CELLS", 4}, {"BAT1_V_DIV", 10.1}});
    auto dialog = open("BAT1_V_DIV", PowerCalibration::voltage, &telemetry);
    ASSERT_TRUE(dialog);
    telemetry.battery(1, 12.0, 0.0);
    type(*dialog, "12.6");
    ASSERT_TRUE(apply(*dialog)->isEnabled());
    bloc->add(VehicleConfigArmedChanged{true});
    pump();
    // Arming blocks only the apply; the calculated result stays visible.
    EXPECT_FALSE(apply(*dialog)->isEnabled());
    EXPECT_EQ(text(*dialog, "result"), "10.60500");
}

}  // namespace
}  // namespace kestrix
