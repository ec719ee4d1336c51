/*
 * Shows the safety and return panels over a bloc holding test parameters, saves a picture of each,
 * and checks what clicks leave in the bloc's state. A test calls start() with its parameters
 * first, because the panel config is then read from that state. Clicks go through the widgets
 * themselves, and pump() runs the event loop before the result is read.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "screenshot_support.h"
#include "vehicle_config_fixture.h"
#include "vehicle_setup/controls/config_number_field.h"
#include "vehicle_setup/controls/config_toggle_fields.h"
#include "vehicle_setup/safety/safety_section_panel.h"

namespace kestrix {
namespace {

using test::pump;

class SafetySectionPanelTest : public test::VehicleConfigFixture {
  protected:
    // Takes the panel over, shows it 480 px wide at the height it asks for, and hands it back.
    // Events are pumped before the grab so that the picture has the laid-out panel. A caller that
    // drops the result destroys the panel at the end of that statement.
    template <typename Panel>
    std::unique_ptr<Panel> show(std::unique_ptr<Panel> p, const char* shot) {
        p->resize(480, p->sizeHint().height());
        p->show();
        pump();
        test::saveScreenshot(p->grab().toImage(), shot);
        return p;
    }
    // Finds a field by the label beside it: the first W whose parent holds, at any depth, a label
    // with exactly this text. It relies on each field having a parent of its own, since under a
    // shared parent the first W would match every label. Null if nothing fits.
    template <typename W>
    W* labelled(QWidget* root, const QString& label) {
        for (auto* w : root->findChildren<W*>()) {
            QWidget* parent = w->parentWidget();
            for (auto* l : parent->findChildren<QLabel*>())
                if (l->text() == label) return w;
        }
        return nullptr;
    }

    test::DarkTheme theme;
};

TEST_F(SafetySectionPanelTest, Px4ReturnArrival) {
    start(AutopilotKind::px4, {{"RTL_RETURN_ALT", 30}, {"RTL_LAND_DELAY", -1}, {"RTL_DESCEND_ALT", 10}});
    auto panel = show(std::make_unique<SafetySectionPanel>(
                          bloc.get(), safetyFocus(SafetySection::returnToLaunch), safetyOf(bloc->state())),
                      "safety_px4_return.png");
    QList<ConfigRadioOption*> options = panel->findChildren<ConfigRadioOption*>();
    ASSERT_EQ(options.size(), 3);
    QList<ConfigNumberField*> numbers = panel->findChildren<ConfigNumberField*>();
    ASSERT_EQ(numbers.size(), 3);
    // A delay of -1 leaves no time to edit, so that field is off while the altitude stays open.
    EXPECT_FALSE(numbers[1]->effectiveEnabled());  // loiter time
    EXPECT_TRUE(numbers[2]->effectiveEnabled());   // loiter altitude
    // The click goes 8 px in from the left edge, halfway down; the default would be the middle of
    // the widget. Picking the third option replaces the -1 by a delay of 60.
    QTest::mouseClick(options[2], Qt::LeftButton, {}, QPoint(8, options[2]->height() / 2));
    pump();
    EXPECT_EQ(bloc->state().pending.value(QStringLiteral("RTL_LAND_DELAY")), 60.0);
    // The edit waits in pending; picking an option must not write to the vehicle.
    EXPECT_TRUE(repo->writes.empty());
}

TEST_F(SafetySectionPanelTest, ArduCopterBlocks) {
    start(AutopilotKind::arduPilot, {{"FS_THR_ENABLE", 1},
                                     {"FS_THR_VALUE", 975},
                                     {"FS_OPTIONS", 9},
                                     {"BATT_MONITOR", 4},
                                     {"BATT_CAPACITY", 5000},
                                     {"BATT_FS_LOW_ACT", 2},
                                     {"BATT_LOW_VOLT", 10.5},
                                     {"BATT2_MONITOR", 4},
                                     {"FENCE_ENABLE", 1},
                                     {"FENCE_TYPE", 3},
                                     {"FENCE_ALT_MAX", 100},
                                     {"FENCE_RADIUS", 300},
                                     {"FENCE_MARGIN", 2},
                                     {"FENCE_ACTION", 1},
                                     {"RTL_ALT", 1500},
                                     {"RTL_LOIT_TIME", 5000}});
    const SafetyConfig config = safetyOf(bloc->state());
    EXPECT_EQ(safetyBlockTitle(SafetyFocus{2, SafetySection::batteryFailsafe}),
              QStringLiteral("電池失控保護 2"));
    show(std::make_unique<SafetySectionPanel>(bloc.get(), SafetyFocus{1, SafetySection::batteryFailsafe},
                                              config),
         "safety_arducopter_battery1.png");
    show(std::make_unique<SafetySectionPanel>(bloc.get(), safetyFocus(SafetySection::arduPilotGeofence),
                                              config),
         "safety_arducopter_fence.png");
    show(
        std::make_unique<SafetySectionPanel>(bloc.get(), safetyFocus(SafetySection::arduPilotReturn), config),
        "safety_arducopter_return.png");
    auto rc =
        show(std::make_unique<SafetySectionPanel>(bloc.get(), safetyFocus(SafetySection::rcFailsafe), config),
             "safety_arducopter_rc.png");
    auto* guided = labelled<ConfigSwitchField>(rc.get(), QStringLiteral("處於 Guided 模式"));
    ASSERT_TRUE(guided);
    // FS_OPTIONS starts at 9 (binary 1001), so the bit worth 4 is off. The click sets just that
    // bit and keeps the others: 9 + 4 = 13.
    EXPECT_FALSE(guided->isOn());
    QTest::mouseClick(guided, Qt::LeftButton);
    pump();
    EXPECT_EQ(bloc->state().pending.value(QStringLiteral("FS_OPTIONS")), 13.0);
    // The constructor throws for this section with this config, so a caller has to know that a
    // section is available before making its panel.
    EXPECT_THROW(SafetySectionPanel(bloc.get(), safetyFocus(SafetySection::ekfFailsafe), config),
                 std::invalid_argument);
}

TEST_F(SafetySectionPanelTest, ReturnPagePanel) {
    start(AutopilotKind::arduPilot, {{"FS_THR_ENABLE", 1},
                                     {"RTL_ALT", 1500},
                                     {"RTL_ALT_TYPE", 0},
                                     {"RTL_CLIMB_MIN", 0},
                                     {"RTL_CONE_SLOPE", 3},
                                     {"WP_YAW_BEHAVIOR", 2}});
    const RtlConfig config = rtlOf(bloc->state());
    show(std::make_unique<RtlSectionPanel>(bloc.get(), SafetySection::rtlPath, config),
         "rtl_arducopter_path.png");
    show(std::make_unique<RtlSectionPanel>(bloc.get(), SafetySection::rtlHeading, config),
         "rtl_arducopter_heading.png");
}

}  // namespace
}  // namespace kestrix
