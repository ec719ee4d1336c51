/*
 * Shows the power panel for single batteries and for the disabled list, and checks how its
 * controls report back. A Calculate button only emits a signal that carries the calibration and
 * the field, while a switch sends an edit to the bloc. Both are clicked on a panel built from the
 * bloc's current state, and the screenshots record the layout for each firmware.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "screenshot_support.h"
#include "vehicle_config_fixture.h"
#include "vehicle_setup/controls/config_toggle_fields.h"
#include "vehicle_setup/power/power_section_panel.h"

namespace kestrix {
namespace {

using test::pump;

class PowerSectionPanelTest : public test::VehicleConfigFixture {
  protected:
    // Instance 0 opens the disabled list, and other numbers open that battery. The configuration
    // is taken from the state at the time of the call. Showing and pumping come first so that the
    // layout is settled before a test grabs an image or clicks.
    std::unique_ptr<PowerSectionPanel> panel(int instance) {
        auto p = std::make_unique<PowerSectionPanel>(bloc.get(), instance, powerOf(bloc->state()),
                                                     bloc->state().canEdit());
        p->resize(480, 520);
        p->show();
        pump();
        return p;
    }

    test::DarkTheme theme;
};

TEST_F(PowerSectionPanelTest, Px4BatteryAndSwitchedOffList) {
    start(AutopilotKind::px4, {{"BAT1_SOURCE", 0},
                               {"BAT1_N_CELLS", 4},
                               {"BAT1_V_CHARGED", 4.2},
                               {"BAT1_V_EMPTY", 3.5},
                               {"BAT1_CAPACITY", 5000},
                               {"BAT1_V_DIV", 10.1},
                               {"BAT1_A_PER_V", 36.4},
                               {"BAT2_SOURCE", -1}});
    EXPECT_EQ(powerSectionTitle(0), QStringLiteral("Disabled Batteries"));
    auto battery = panel(1);
    test::saveScreenshot(battery->grab().toImage(), "power_px4_battery1.png");
    // The spy must be connected before the click, or the signal would go unrecorded.
    QSignalSpy asked(battery.get(), &PowerSectionPanel::calculateRequested);
    QList<QPushButton*> calculate;
    for (auto* b : battery->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Calculate")) calculate << b;
    // One button belongs to the voltage divider and one to the amps per volt; the first one found
    // is the divider's, as the signal arguments confirm.
    ASSERT_EQ(calculate.size(), 2);
    calculate[0]->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][0].value<PowerCalibration>(), PowerCalibration::voltage);
    EXPECT_EQ(asked[0][1].value<EditableField>().name, QStringLiteral("BAT1_V_DIV"));

    auto off = panel(0);
    test::saveScreenshot(off->grab().toImage(), "power_px4_disabled.png");
    auto* toggle = off->findChild<ConfigSwitchField*>(QStringLiteral("enable-2"));
    ASSERT_TRUE(toggle);
    // The switch is named after the battery instance and starts off, because BAT2_SOURCE is -1.
    EXPECT_FALSE(toggle->isOn());
    QTest::mouseClick(toggle, Qt::LeftButton);
    pump();
    // Switching on stores PX4's enable value 0 as a pending edit.
    EXPECT_EQ(bloc->state().pending.value(QStringLiteral("BAT2_SOURCE")), 0.0);
    EXPECT_TRUE(repo->writes.empty());
    // The configuration takes in pending edits, so battery 2 already has its own section, and with
    // nothing left to disable the 0 section disappears.
    EXPECT_EQ(powerOf(bloc->state()).sections(), (std::vector<int>{1, 2}));
}

TEST_F(PowerSectionPanelTest, ArduCopterBattery) {
    start(AutopilotKind::arduPilot, {{"BATT_MONITOR", 4},
                                     {"BATT_CAPACITY", 3300},
                                     {"BATT_ARM_VOLT", 0},
                                     {"BATT_VOLT_MULT", 10.1},
                                     {"BATT_AMP_PERVLT", 17},
                                     {"BATT_AMP_OFFSET", 0},
                                     {"BATT2_MONITOR", 4}});
    test::saveScreenshot(panel(1)->grab().toImage(), "power_arducopter_battery1.png");
    // Battery 2 has a monitor but no other settings, so this image covers the nearly empty panel.
    // The temporary panel lives until the end of the statement, long enough for the grab.
    test::saveScreenshot(panel(2)->grab().toImage(), "power_arducopter_battery2.png");
}

}  // namespace
}  // namespace kestrix
