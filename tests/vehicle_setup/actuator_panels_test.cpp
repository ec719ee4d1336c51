/*
 * Checks the actuator setup panels as a user would see them, by finding child widgets by object
 * name and comparing their texts, tabs and columns. The fixture's start() loads parameter values
 * into a bloc, config() reads the actuator configuration derived from its state, and the panels
 * are built on the bloc plus a slice of that configuration. start() therefore has to run before a
 * panel is made. Edits travel the other way, from a control into the bloc's pending values, and
 * are checked there.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "actuator_airframes.h"
#include "screenshot_support.h"
#include "vehicle_config_fixture.h"
#include "vehicle_setup/actuators/airframe_diagram.h"
#include "vehicle_setup/actuators/geometry_panel.h"
#include "vehicle_setup/actuators/output_groups_panel.h"
#include "vehicle_setup/controls/config_choice_field.h"
#include "vehicle_setup/controls/config_toggle_fields.h"

namespace kestrix {
namespace {

using test::pump;

class ActuatorPanelsTest : public test::VehicleConfigFixture {
  protected:
    ActuatorConfig config() const { return actuatorsOf(bloc->state()); }
    // The panel gets the groups as they are at this moment, so a test that wants it to follow
    // later changes passes new ones through setGroups().
    std::unique_ptr<OutputGroupsPanel> outputs() {
        auto panel = std::make_unique<OutputGroupsPanel>(bloc.get(), config().groups);
        panel->resize(800, 600);
        panel->show();
        pump();
        return panel;
    }
    static QStringList headers(QWidget* panel) {
        QStringList out;
        for (auto* h : panel->findChildren<QLabel*>("columnHeader")) out << h->text();
        return out;
    }
    // Probes outputTab-0, outputTab-1 and so on until a name is missing, which is the loop's only
    // exit. The tabs must be numbered without gaps, or the ones after a gap go unseen.
    static QStringList tabs(QWidget* panel) {
        QStringList out;
        for (int i = 0;; ++i) {
            auto* tab = panel->findChild<QPushButton*>(QStringLiteral("outputTab-%1").arg(i));
            if (!tab) return out;
            out << tab->text();
        }
    }

    test::DarkTheme theme;
};

TEST_F(ActuatorPanelsTest, OutputTabsColumnsAndTheDisabledGroup) {
    ParameterValues values = test::px4Quad();
    values.set("PWM_AUX_FUNC1", 0);
    values.set("PWM_AUX_MIN1", 1000);  // AUX has limits but no disarmed values and no reverse mask
    values.set("PWM_AUX_MAX1", 2000);
    start(AutopilotKind::px4, values);
    auto panel = outputs();
    EXPECT_EQ(tabs(panel.get()), (QStringList{"PWM MAIN", "PWM AUX", "UAVCAN"}));
    EXPECT_EQ(headers(panel.get()),
              (QStringList{"Function", "Disarmed", "Minimum", "Maximum", "Rev Range\n(for Servos)"}));
    auto* reversed = panel->findChild<ConfigCheckField*>("field-PWM_MAIN_REV");
    ASSERT_TRUE(reversed);

    panel->select(1);
    // Read straight after select(), with no pump, so the labels of the previous tab must already
    // be gone by then; a leftover one would show up as an extra header.
    EXPECT_EQ(headers(panel.get()), (QStringList{"Function", "Minimum", "Maximum"}));

    // UAVCAN switched off: tab, configure field and the note, no tables.
    panel->select(2);
    pump();
    ASSERT_TRUE(panel->findChild<ConfigChoiceField*>("field-UAVCAN_ENABLE"));
    EXPECT_EQ(panel->findChild<ConfigChoiceField*>("field-UAVCAN_ENABLE")->combo()->currentText(),
              QStringLiteral("Disabled"));
    ASSERT_TRUE(panel->findChild<QLabel*>("groupDisabled"));
    EXPECT_EQ(panel->findChild<QLabel*>("groupDisabled")->text(),
              QStringLiteral("此輸出群組未啟用。啟用後需重新開機飛控，通道才會出現。"));
    EXPECT_FALSE(panel->findChild<QWidget*>("channelTable"));
    test::saveScreenshot(panel->grab().toImage(), "outputs_uavcan_disabled.png");

    // The chosen tab survives fewer groups: 3 of 3 becomes the last of two.
    std::vector<OutputGroup> fewer = config().groups;
    // UAVCAN is the last group, so dropping it leaves index 2 past the end of a two-entry list and
    // the selection has to move to 1. The change is made on a copy, not on the bloc's groups.
    fewer.pop_back();
    panel->setGroups(fewer);
    EXPECT_EQ(panel->selectedIndex(), 1);
    EXPECT_EQ(tabs(panel.get()), (QStringList{"PWM MAIN", "PWM AUX"}));
    panel->setGroups({});
    ASSERT_TRUE(panel->findChild<QLabel*>("noOutputs"));
    EXPECT_EQ(panel->findChild<QLabel*>("noOutputs")->text(), QStringLiteral("沒有偵測到可設定的輸出通道。"));
    EXPECT_TRUE(tabs(panel.get()).isEmpty());
}

TEST_F(ActuatorPanelsTest, ChannelEditsArePendingAndKeepTheControls) {
    start(AutopilotKind::px4, test::px4Quad());
    auto panel = outputs();
    auto* function = panel->findChild<ConfigChoiceField*>("field-PWM_MAIN_FUNC5");
    ASSERT_TRUE(function);
    // Qt emits activated only for a user's choice, not for setCurrentIndex(), so the signal is
    // raised by hand to stand for a pick from the list.
    function->combo()->activated(function->combo()->findText(QStringLiteral("Landing Gear")));
    pump();
    EXPECT_EQ(bloc->state().pending.value(QStringLiteral("PWM_MAIN_FUNC5")), 400.0);
    EXPECT_TRUE(repo->writes.empty());
    // The same pointer must come back: new groups update the existing control in place, since
    // replacing it would take it away from a user who is still working in it.
    panel->setGroups(config().groups);
    EXPECT_EQ(panel->findChild<ConfigChoiceField*>("field-PWM_MAIN_FUNC5"), function);
    EXPECT_EQ(function->mark(), FieldMark::pending);

    // The reverse tick of channel 3 sets only bit 2 of the mask.
    auto checks = panel->findChildren<ConfigCheckField*>("field-PWM_MAIN_REV");
    // The eight channels share one mask parameter, so their ticks share one object name and are
    // told apart by order. Index 2 is channel 3, and 1 << 2 gives the 4.0 expected below.
    ASSERT_EQ(checks.size(), 8);
    QTest::mouseClick(checks[2], Qt::LeftButton, {}, QPoint(8, checks[2]->height() / 2));
    pump();
    EXPECT_EQ(bloc->state().pending.value(QStringLiteral("PWM_MAIN_REV")), 4.0);
}

TEST_F(ActuatorPanelsTest, ArduPilotServoTablesReadReversed) {
    start(AutopilotKind::arduPilot, test::arduQuad());
    auto panel = outputs();
    EXPECT_EQ(tabs(panel.get()), (QStringList{"SERVO"}));
    EXPECT_EQ(headers(panel.get()), (QStringList{"Function", "Minimum", "Trim", "Maximum", "Reversed"}));
    EXPECT_FALSE(panel->identifyButton());
}

TEST_F(ActuatorPanelsTest, GeometryByKind) {
    // An ArduPilot tri: frame rows and the no-layout note, no drawing.
    start(AutopilotKind::arduPilot, test::arduCopter(7, 0, 3));
    GeometryPanel tri(bloc.get(), config().geometry);
    EXPECT_TRUE(tri.findChild<QWidget*>("field-FRAME_CLASS"));
    ASSERT_TRUE(tri.findChild<QLabel*>("noLayoutNote"));
    EXPECT_EQ(tri.findChild<QLabel*>("noLayoutNote")->text(), QStringLiteral("這個機架沒有內建的馬達配置圖。"));
    EXPECT_EQ(tri.diagram(), nullptr);

    // A PX4 airframe without geometry support.
    start(AutopilotKind::px4, {{"CA_AIRFRAME", 5}});
    // config() is read again after each start(), so this panel sees airframe 5, which the note
    // names as Rover (Ackermann).
    GeometryPanel rover(bloc.get(), config().geometry);
    ASSERT_TRUE(rover.findChild<QLabel*>("geometryUnsupported"));
    EXPECT_EQ(rover.findChild<QLabel*>("geometryUnsupported")->text(),
              QStringLiteral("此機架類型（Rover (Ackermann)）的幾何設定尚未支援，請改用 QGroundControl 調整。"));
    EXPECT_EQ(rover.diagram(), nullptr);

    // All rotors on the centre: drawn on the centre.
    start(AutopilotKind::px4, {{"CA_AIRFRAME", 0}, {"CA_ROTOR_COUNT", 2}});
    // No rotor positions are set, so the layout has no extent to scale by. The motor must still
    // get a finite point, here (95, 95).
    GeometryPanel centred(bloc.get(), config().geometry);
    ASSERT_TRUE(centred.diagram());
    EXPECT_EQ(centred.diagram()->motorPosition(2), QPointF(95, 95));
}

}  // namespace
}  // namespace kestrix
