// The logging panel, and the logging and ESC sections as the setup page hosts them.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "fake_vehicle_parameters.h"
#include "screenshot_support.h"
#include "vehicle_setup/controls/config_toggle_fields.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/esc/esc_calibration_panel.h"
#include "vehicle_setup/esc/esc_configuration_panel.h"
#include "vehicle_setup/logging/logging_section_panel.h"
#include "vehicle_setup/controls/setup_notice.h"
#include "vehicle_setup/page/setup_section_view.h"
#include "vehicle_setup/page/vehicle_config_page.h"

namespace kestrix {
namespace {

using test::pump;

// A vehicle with both logging and motor output parameters, so one set serves the logging and the
// ESC tests. LOG_BACKEND_TYPE 1 means only backend bit 0 is on, and 176126 has content bit 2 set;
// the clicks below clear those two bits.
const ParameterValues kCopterLogging{
    {"SYSID_THISMAV", 1},      {"FS_THR_ENABLE", 1},  {"LOG_BACKEND_TYPE", 1}, {"LOG_BITMASK", 176126},
    {"LOG_MAX_FILES", 500},    {"LOG_FILE_MB_FREE", 500}, {"LOG_FILE_RATEMAX", 0}, {"LOG_MAV_RATEMAX", 0},
    {"LOG_DISARMED", 5},       {"LOG_FILE_DSRMROT", 0}, {"LOG_REPLAY", 0},      {"EK3_LOG_LEVEL", 0},
    {"MOT_PWM_TYPE", 0},       {"MOT_PWM_MIN", 1000}, {"MOT_PWM_MAX", 2000},   {"ESC_CALIBRATION", 0}};

// Hosts a whole setup page on a fake parameter repository. Tests act by clicking or by adding
// events to the bloc, pump, then inspect the section the page shows.
class SectionsTest : public ::testing::Test {
  protected:
    // Must run before the other helpers, which use page. The snapshot is added only after the page
    // is shown and pumped, so the parameters reach the page as a later update, not at
    // construction.
    void open(AutopilotKind kind, const ParameterValues& values) {
        repo = std::make_shared<test::FakeVehicleParameters>();
        repo->identity.systemId = 1;
        repo->identity.autopilot = kind;
        auto shared = std::make_shared<VehicleConfigBloc>(VehicleTarget{1, 1, kind, {}}, false,
                                                          std::make_shared<SyncVehicleParameters>(repo),
                                                          std::make_shared<GetVehicleIdentity>(repo),
                                                          std::make_shared<WriteVehicleParameter>(repo));
        // Taken before the move below, which leaves shared empty. The fixture holds no share of
        // its own, so bloc is for use only while page lives.
        bloc = shared.get();
        page = new VehicleConfigPage(std::move(shared));
        page->resize(1280, 800);
        page->show();
        pump();
        repo->snapshots.add(ParameterSet(values, {}, values.size(), values.size(), ParameterSyncStatus::complete));
        pump();
    }
    // The page has no parent, so the fixture deletes it. A QPointer turns null if the page is
    // already gone, and deleting null does nothing.
    void TearDown() override { delete page; }
    QPushButton* button(const QString& name) { return page->findChild<QPushButton*>(name); }
    // Null when no section is shown or the view is of another type. It asks the page again on each
    // call, so tests need not keep a pointer across a change of section.
    SetupSectionView* section() { return qobject_cast<SetupSectionView*>(page->sectionView()); }
    void click(QPushButton* b) {
        // A fatal assertion leaves only this helper; the calling test goes on after a missing
        // button.
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
        pump();
    }

    test::DarkTheme theme;
    std::shared_ptr<test::FakeVehicleParameters> repo;
    VehicleConfigBloc* bloc = nullptr;
    QPointer<VehicleConfigPage> page;
};

TEST_F(SectionsTest, LoggingRowListsItsBlocksAndEachNarrowsTheSection) {
    open(AutopilotKind::arduPilot, kCopterLogging);
    click(button("side-Logging"));
    ASSERT_NE(section(), nullptr);
    EXPECT_EQ(section()->findChild<QLabel*>("sectionDescription")->text(), "Configure ArduPilot logging parameters.");
    EXPECT_EQ(section()->shownKeys(), (QStringList{"logging-storage", "logging-rateLimits", "logging-options"}));
    test::saveScreenshot(page->grab().toImage(), "setup_page_arducopter_logging.png");

    click(button("sub-Options"));
    EXPECT_EQ(bloc->state().loggingFocus, LoggingSection::options);
    EXPECT_EQ(section()->shownKeys(), QStringList{"logging-options"});
    EXPECT_EQ(button("sub-Options")->accessibleDescription(), "selected");
    // Picking a block moves the selection to the sub row, so the section's own row must no longer
    // look chosen.
    EXPECT_FALSE(button("side-Logging")->isChecked());
    test::saveScreenshot(page->grab().toImage(), "setup_page_arducopter_logging_options.png");

    // The storage block: 3 backend checks and 20 copter content checks, then its two values.
    click(button("sub-Storage"));
    auto* storage = section()->findChild<LoggingSectionPanel*>("loggingPanel-storage");
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->controls().size(), 3 + 20 + 2);
    // A check is named by its parameter and bit number, which tells bit 2 of the content mask from
    // a backend bit.
    auto* bit2 = storage->findChild<QWidget*>("LOG_BITMASK:2");
    ASSERT_NE(bit2, nullptr);
    auto* gps = bit2->findChild<ConfigCheckField*>();
    ASSERT_NE(gps, nullptr);
    const bool wasOn = gps->isChecked();
    QTest::mouseClick(gps, Qt::LeftButton);
    pump();
    // The xor flips bit 2 and nothing else: 176126 becomes 176122. Pending values are doubles,
    // hence the cast.
    const double toggled = double(176126 ^ 4);
    EXPECT_EQ(bloc->state().pending.value("LOG_BITMASK"), toggled);
    EXPECT_NE(gps->isChecked(), wasOn);
    EXPECT_FALSE(bloc->state().changes()[0].reboot);
    // Backend bit 0 was the only one set, so unchecking it turns 1 into 0.
    auto* file = storage->findChild<QWidget*>("LOG_BACKEND_TYPE:0")->findChild<ConfigCheckField*>();
    QTest::mouseClick(file, Qt::LeftButton);
    pump();
    EXPECT_EQ(bloc->state().pending.value("LOG_BACKEND_TYPE"), 0.0);
    // Index 1, because the backend was edited after the bitmask. Only the backend change asks for
    // a reboot.
    EXPECT_TRUE(bloc->state().changes()[1].reboot);
    test::saveScreenshot(page->grab().toImage(), "setup_page_arducopter_logging_storage_edited.png");

    // Discarding puts the checks back.
    bloc->add(VehicleConfigEditsDiscarded{});
    pump();
    // Both pointers were taken before the discard, so the panel has to refresh its fields in
    // place; rebuilding them would leave gps and file dangling.
    EXPECT_EQ(gps->isChecked(), wasOn);
    EXPECT_TRUE(file->isChecked());
}

// PX4 gets no logging blocks even though it reports a logging parameter. The section still opens,
// with a text in place of panels.
TEST_F(SectionsTest, LoggingWithoutBlocks) {
    open(AutopilotKind::px4, {{"SDLOG_BACKEND", 3}});
    bloc->add(VehicleConfigSectionSelected{VehicleConfigSection::logging, std::nullopt, std::nullopt});
    pump();
    ASSERT_NE(section(), nullptr);
    EXPECT_TRUE(section()->shownKeys().isEmpty());
    EXPECT_EQ(section()->findChild<QLabel*>("sectionEmpty")->text(), "這架載具沒有回報記錄檔相關參數。");
}

TEST_F(SectionsTest, EscSectionShowsConfigurationThenCalibration) {
    open(AutopilotKind::arduPilot, kCopterLogging);
    EXPECT_TRUE(page->hosts(VehicleConfigSection::esc));
    bloc->add(VehicleConfigSectionSelected{VehicleConfigSection::esc, std::nullopt, std::nullopt});
    pump();
    ASSERT_NE(section(), nullptr);
    EXPECT_EQ(section()->findChild<QLabel*>("sectionDescription")->text(),
              "Configure and calibrate Electronic Speed Controllers.");
    EXPECT_EQ(section()->shownKeys(), (QStringList{"esc-configuration", "esc-calibration"}));
    EXPECT_NE(section()->findChild<EscConfigurationPanel*>(), nullptr);
    auto* calibration = section()->findChild<EscCalibrationPanel*>();
    ASSERT_NE(calibration, nullptr);
    // Calibration is offered while the vehicle is disarmed, which is how open creates the bloc.
    EXPECT_TRUE(calibration->body()->calibrateButton()->isEnabled());
    test::saveScreenshot(page->grab().toImage(), "setup_page_arducopter_esc.png");

    // Arming has to reach the panel already on screen: calibration is read again below without a
    // new lookup, so the panel must survive the change.
    page->setArmed(true);
    pump();
    auto* notice = section()->findChild<SetupNotice*>();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), "載具已解鎖，參數無法修改，也無法校準 ESC。上鎖後即可操作。");
    EXPECT_FALSE(calibration->body()->calibrateButton()->isEnabled());
    test::saveScreenshot(page->grab().toImage(), "setup_page_arducopter_esc_armed.png");
}

// ESC_CALIBRATION is reported but no MOT_PWM_ parameter is, and that removes the calibration panel
// as well as the configuration one.
TEST_F(SectionsTest, EscSectionOfAVehicleWithoutMotorOutputs) {
    open(AutopilotKind::arduPilot, {{"SYSID_THISMAV", 1}, {"ESC_CALIBRATION", 0}});
    bloc->add(VehicleConfigSectionSelected{VehicleConfigSection::esc, std::nullopt, std::nullopt});
    pump();
    ASSERT_NE(section(), nullptr);
    EXPECT_TRUE(section()->shownKeys().isEmpty());
    EXPECT_EQ(section()->findChild<QLabel*>("sectionEmpty")->text(), "這架載具沒有回報馬達輸出相關參數。");
}

}  // namespace
}  // namespace kestrix
