/*
 * Opens the configuration page on a fake repository, delivers parameter snapshots, clicks sidebar
 * rows found by object name, and checks which view, panels and texts follow. The page fixture
 * hands its bloc to the page and keeps only a weak pointer, through which the tests read the
 * state. In that fixture `open` must come before `deliver`, and clicks and events are pumped
 * before their effects are checked. The sidebar entries and the download strip are also tested on
 * hand-built states, and several tests save screenshots on the way.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "core/fake_clock.h"
#include "fake_vehicle_parameters.h"
#include "parameters/fake_parameters_page.h"
#include "parameters/parameters_bloc.h"
#include "parameters/parameters_view.h"
#include "screenshot_support.h"
#include "tuning/setup_tuning_views_factory.h"
#include "vehicle_setup/arming/arming_checks_view.h"
#include "vehicle_setup/page/calibration_lock.h"
#include "vehicle_setup/page/download_strip.h"
#include "vehicle_setup/page/setup_section_view.h"
#include "vehicle_setup/page/setup_sidebar.h"
#include "vehicle_setup/page/summary_view.h"
#include "vehicle_setup/page/vehicle_config_page.h"
#include "vehicle_setup/power/power_calibration_dialog.h"
#include "vehicle_setup/power/power_section_panel.h"
#include "vehicle_setup/safety/safety_section_panel.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix {
namespace {

using test::pump;

// Builds a set without types. The counts are independent of the values, so one value can stand in
// a set that reports 400 of 812 received.
ParameterSet setOf(ParameterValues values, int received, int total, ParameterSyncStatus status) {
    return ParameterSet(std::move(values), {}, received, total, status);
}

class VehicleConfigPageTest : public ::testing::Test {
  protected:
    // Builds the page for one kind of autopilot, with no parameters yet, so the page is still
    // downloading when this returns. The tests then call `deliver` with the set they need.
    void open(AutopilotKind kind) {
        repo = std::make_shared<test::FakeVehicleParameters>();
        repo->identity.systemId = 1;
        repo->identity.autopilot = kind;
        repo->identity.vehicleType = 2;
        repo->identity.firmwareVersion = QStringLiteral("1.15.2");
        auto bloc = std::make_shared<VehicleConfigBloc>(VehicleTarget{1, 1, kind, {}}, false,
                                                        std::make_shared<SyncVehicleParameters>(repo),
                                                        std::make_shared<GetVehicleIdentity>(repo),
                                                        std::make_shared<WriteVehicleParameter>(repo));
        // Kept weak so that the fixture does not prolong the bloc's life: once the page owns it,
        // the page alone decides when it goes.
        weakBloc = bloc;
        page = new VehicleConfigPage(std::move(bloc));
        page->resize(1280, 800);
        page->show();
        pump();
    }
    // `page` is a QPointer, which becomes null when the widget is destroyed. A test may therefore
    // delete the page itself, and this second delete does nothing. The page also goes before the
    // fixture's members do.
    void TearDown() override { delete page; }
    void deliver(const ParameterSet& set) {
        repo->snapshots.add(set);
        pump();
    }
    // Gives null when the sidebar does not list the label, which the tests use to prove that a row
    // is absent.
    QPushButton* row(const QString& label) { return page->findChild<QPushButton*>(QStringLiteral("side-") + label); }

    // Declared first, so it exists before any page is built and is destroyed after the other
    // members.
    test::DarkTheme theme;
    std::shared_ptr<test::FakeVehicleParameters> repo;
    std::weak_ptr<VehicleConfigBloc> weakBloc;
    QPointer<VehicleConfigPage> page;
};

TEST_F(VehicleConfigPageTest, TitleVehicleLineAndDownloadStrip) {
    open(AutopilotKind::px4);
    EXPECT_EQ(page->findChild<QLabel*>("pageTitle")->text(), "Vehicle Configuration");
    EXPECT_EQ(page->vehicleLine(), "SYS 1 · PX4");
    EXPECT_EQ(page->downloadStrip()->progressText(), "正在讀取參數…");
    EXPECT_FALSE(page->findChild<QToolButton*>("refreshButton")->isEnabled());

    // Before the first snapshot the strip has no counts to show, so its text is general. With a
    // loading set it shows received and total.
    deliver(setOf({{"SYS_AUTOSTART", 4001}}, 400, 812, ParameterSyncStatus::loading));
    EXPECT_EQ(page->downloadStrip()->progressText(), "正在讀取參數 400 / 812");

    // An incomplete set ends the download: progress gives way to a notice with the counts, and the
    // refresh button, disabled while reading, can be used again.
    deliver(setOf({{"SYS_AUTOSTART", 4001}, {"RTL_RETURN_ALT", 30}}, 800, 812, ParameterSyncStatus::incomplete));
    EXPECT_EQ(page->downloadStrip()->noticeText(),
              "參數未完整下載（800 / 812），顯示「—」的欄位尚未取得，可按右上角重新讀取。");
    EXPECT_FALSE(page->downloadStrip()->progressShown());
    EXPECT_TRUE(page->findChild<QToolButton*>("refreshButton")->isEnabled());

    // No row has been clicked, so this is the view the page opens with.
    auto* summary = qobject_cast<SummaryView*>(page->sectionView());
    ASSERT_NE(summary, nullptr);
    const auto cards = summary->findChildren<SummaryCard*>();
    EXPECT_EQ(cards.size(), 7);
    QStringList values;
    // The values are read from the tooltips, not from the label texts.
    for (auto* label : summary->findChildren<QLabel*>("summaryValue")) values << label->toolTip();
    // The expected texts come from different sources: 4001 in SYS_AUTOSTART names the generic
    // quadcopter, RTL_RETURN_ALT of 30 gives "30.0 m", and the version comes from the identity.
    // The dash stands for values this small set does not hold.
    EXPECT_TRUE(values.contains("Quadrotor x"));
    EXPECT_TRUE(values.contains("Generic Quadcopter"));
    EXPECT_TRUE(values.contains("30.0 m"));
    EXPECT_TRUE(values.contains("1.15.2"));
    EXPECT_TRUE(values.contains("—"));
    test::saveScreenshot(page->grab().toImage(), "vehicle_config_page_1280.png");
    page->resize(1920, 1080);
    pump();
    EXPECT_DOUBLE_EQ(page->zoom(), 1.2);
    test::saveScreenshot(page->grab().toImage(), "vehicle_config_page_1920.png");
}

// Renders one strip with a series of states, so each step also proves that the text of the step
// before is replaced. The incomplete set is there from the start but shows only when the status is
// no longer failed.
TEST(DownloadStripTest, FailedStatusWinsOverIncompleteSetWhichWinsOverTheEmptyStrip) {
    DownloadStrip strip;
    VehicleConfigState state;
    state.status = VehicleConfigStatus::failed;
    state.params = setOf({}, 800, 812, ParameterSyncStatus::incomplete);
    strip.render(state);
    // A failed status without a failure still gets a text, with "unknown error" in place of the
    // reason.
    EXPECT_EQ(strip.noticeText(), "無法讀取參數：未知錯誤");
    state.failure = Failure::unknownNative(QStringLiteral("連線中斷"));
    strip.render(state);
    EXPECT_EQ(strip.noticeText(), "無法讀取參數：連線中斷");
    // `failure` is still set here. The status alone decides that it is no longer shown.
    state.status = VehicleConfigStatus::ready;
    strip.render(state);
    EXPECT_EQ(strip.noticeText(), "參數未完整下載（800 / 812），顯示「—」的欄位尚未取得，可按右上角重新讀取。");
    state.params = setOf({}, 812, 812, ParameterSyncStatus::complete);
    strip.render(state);
    EXPECT_EQ(strip.noticeText(), "");
    EXPECT_FALSE(strip.progressShown());
}

TEST_F(VehicleConfigPageTest, SidebarListsByAutopilotAndOnlyHostedSectionsOpen) {
    // Even with an unknown autopilot, this set gives rows such as Airspeed and Failsafes, which
    // the PX4 list further down does not have.
    open(AutopilotKind::unknown);
    deliver(setOf({{"SYSID_THISMAV", 1}, {"ARSPD_TYPE", 0}}, 2, 2, ParameterSyncStatus::complete));
    ASSERT_NE(row("Airspeed"), nullptr);
    EXPECT_EQ(row("Tuning - Advanced"), nullptr);  // no copter failsafe parameters: not a copter
    ASSERT_NE(row("Failsafes"), nullptr);
    EXPECT_EQ(row("Failsafes")->toolTip(), "尚未開放");
    EXPECT_EQ(row("Firmware")->toolTip(), "尚未開放");
    EXPECT_TRUE(row("Summary")->isChecked());
    // The row is listed but not open, so the click must leave the selected section at the summary.
    QTest::mouseClick(row("Failsafes"), Qt::LeftButton);
    pump();
    EXPECT_EQ(weakBloc.lock()->state().section, VehicleConfigSection::summary);

    VehicleConfigState copter;
    copter.target.autopilot = AutopilotKind::arduPilot;
    copter.params = setOf({{"FS_THR_ENABLE", 1}}, 1, 1, ParameterSyncStatus::complete);
    // The predicate says the page can show nothing. Rows are still listed, but without a section
    // to open, so being listed and being open are separate matters.
    const auto copterEntries = sidebarEntries(copter, [](VehicleConfigSection) { return false; });
    ASSERT_FALSE(copterEntries.isEmpty());
    EXPECT_EQ(copterEntries.last().label, "Tuning - Advanced");
    EXPECT_EQ(copterEntries.last().section, std::nullopt);

    VehicleConfigState px4;
    px4.target.autopilot = AutopilotKind::px4;
    // Uses the page's own answer about what it can show. The state has no parameters, so these are
    // the rows PX4 gets in any case, in alphabetical order. Summary and Firmware, which the page
    // also has as rows, are not among these entries.
    const auto entries = sidebarEntries(px4, [this](VehicleConfigSection s) { return page->hosts(s); });
    QStringList labels;
    for (const auto& entry : entries) labels << entry.label;
    EXPECT_EQ(labels, (QStringList{"Actuators", "Airframe", "Arming Checks", "Flight Behavior", "Flight Modes",
                                   "Joystick", "PID Tuning", "Power", "Radio", "RTL 返航", "Safety", "Sensors"}));

    // While a calibration runs, the rows explain that it must be finished or cancelled, and
    // `leave` emits nothing. Once the same source is released, `leave` emits `finished` once.
    page->calibrationLock().setRunning(CalibrationLock::Source::radio, true);
    EXPECT_EQ(row("Summary")->toolTip(), "校正進行中，請先完成或取消");
    QSignalSpy finished(page.data(), &VehicleConfigPage::finished);
    page->leave();
    EXPECT_EQ(finished.size(), 0);
    page->calibrationLock().setRunning(CalibrationLock::Source::radio, false);
    page->leave();
    EXPECT_EQ(finished.size(), 1);
}

// Which rows a vehicle lists and which of them open, when the page could show every section.
TEST(SetupSidebarEntries, RowsFollowTheVehiclesParameters) {
    // The predicate accepts every section, so an entry without one can only be due to the
    // vehicle's parameters.
    auto entriesOf = [](AutopilotKind kind, ParameterValues values) {
        VehicleConfigState state;
        state.target.autopilot = kind;
        state.params = setOf(std::move(values), 1, 1, ParameterSyncStatus::complete);
        return sidebarEntries(state, [](VehicleConfigSection) { return true; });
    };
    // Returns a copy, so a result can outlive the temporary list it was found in. An empty result
    // means the row is missing, while a result with an empty section means the row is listed but
    // dimmed.
    auto find = [](const QList<SidebarEntry>& entries, const QString& label) -> std::optional<SidebarEntry> {
        for (const auto& entry : entries)
            if (entry.label == label) return entry;
        return std::nullopt;
    };

    // PX4: PID Tuning only with the multicopter rate gains.
    EXPECT_FALSE(find(entriesOf(AutopilotKind::px4, {{"SYS_AUTOSTART", 4001}}), "PID Tuning")->section);
    const auto px4 = entriesOf(AutopilotKind::px4, {{"MC_ROLLRATE_K", 1}, {"MC_ROLLRATE_P", 0.15}});
    EXPECT_EQ(find(px4, "PID Tuning")->section, VehicleConfigSection::pidTuning);
    // Expandable depends on the autopilot as well as on the row: Sensors is expandable here but
    // not for the ArduPilot vehicle below.
    EXPECT_TRUE(find(px4, "Sensors")->expandable);
    EXPECT_FALSE(find(px4, "Radio")->expandable);

    // ArduCopter without ESC outputs or tuning gains: no ESC row, both tuning rows dimmed.
    const auto bare = entriesOf(AutopilotKind::arduPilot, {{"FS_THR_ENABLE", 1}});
    EXPECT_FALSE(find(bare, "ESC"));
    EXPECT_FALSE(find(bare, "Airspeed"));
    EXPECT_FALSE(find(bare, "Tuning")->section);
    EXPECT_FALSE(find(bare, "Tuning - Advanced")->section);
    EXPECT_FALSE(find(bare, "Sensors")->expandable);

    // Presence counts, not the value: MOT_PWM_TYPE and TUNE are both 0 and still bring the ESC row
    // and the in-flight tuning sub-item.
    const auto copter =
        entriesOf(AutopilotKind::arduPilot, {{"FS_THR_ENABLE", 1}, {"MOT_PWM_TYPE", 0}, {"ATC_ANG_RLL_P", 4.5},
                                             {"ATC_RAT_RLL_P", 0.135}, {"MOT_SPIN_ARM", 0.1}, {"TUNE", 0}});
    const auto esc = find(copter, "ESC");
    ASSERT_TRUE(esc);
    EXPECT_EQ(esc->section, VehicleConfigSection::esc);
    EXPECT_EQ(esc->icon, SetupIcon::speed);
    QStringList labels;
    for (const auto& entry : copter) labels << entry.label;
    // The ESC row depends on parameters but has a fixed place, directly after Arming Checks, and
    // is not added at the end.
    EXPECT_EQ(labels.indexOf("ESC"), labels.indexOf("Arming Checks") + 1);
    const auto tuning = find(copter, "Tuning");
    EXPECT_EQ(tuning->section, VehicleConfigSection::tuning);
    // Two sub-items only: this set has no AUTOTUNE_AXES, so there is none for AutoTune.
    ASSERT_EQ(tuning->subItems.size(), 2);
    EXPECT_EQ(tuning->subItems[0].label, "飛行響應");
    EXPECT_EQ(tuning->subItems[0].tuning, ArduTuningSection::flightResponse);
    EXPECT_EQ(tuning->subItems[1].label, "飛行中調參");
    EXPECT_EQ(find(copter, "Tuning - Advanced")->section, VehicleConfigSection::tuningAdvanced);

    // A quadplane's outputs are Q_M_; a plane lists no advanced tuning.
    const auto plane = entriesOf(AutopilotKind::arduPilot, {{"THR_FAILSAFE", 1}, {"Q_M_PWM_TYPE", 0}});
    EXPECT_TRUE(find(plane, "ESC"));
    EXPECT_FALSE(find(plane, "Tuning - Advanced"));
}

// Each row opens its section's panels, its sub-items narrow the section to one block, and the
// panels edit through the pending changes.
TEST_F(VehicleConfigPageTest, SafetyReturnPowerAndArmingChecksOpenFromTheSidebar) {
    open(AutopilotKind::px4);
    deliver(setOf({{"COM_LOW_BAT_ACT", 0}, {"BAT_LOW_THR", 0.15}, {"BAT_CRIT_THR", 0.07}, {"BAT_EMERGEN_THR", 0.05},
                   {"NAV_DLL_ACT", 0}, {"COM_DL_LOSS_T", 10}, {"RTL_RETURN_ALT", 30}, {"RTL_DESCEND_ALT", 10},
                   {"RTL_LAND_DELAY", -1}, {"BAT1_SOURCE", 0}, {"BAT1_N_CELLS", 4}, {"BAT1_V_CHARGED", 4.2},
                   {"BAT1_V_EMPTY", 3.5}, {"BAT1_V_DIV", 10.1}, {"COM_ARM_SDCARD", 1}, {"COM_CPU_MAX", 95}},
                  16, 16, ParameterSyncStatus::complete));
    // The temporary shared pointer is gone after this line. The raw pointer stays valid because
    // the page holds the bloc until the test ends.
    auto* bloc = weakBloc.lock().get();
    // Asks the page anew each time, because choosing a row can replace the view. It gives null
    // when the current view is of another type, as with Arming Checks.
    auto section = [this] { return qobject_cast<SetupSectionView*>(page->sectionView()); };

    QTest::mouseClick(row("Safety"), Qt::LeftButton);
    pump();
    ASSERT_NE(section(), nullptr);
    EXPECT_EQ(section()->findChild<QLabel*>("sectionDescription")->text(),
              "Configure failsafe actions, geofence, return to launch, and land mode settings.");
    const QStringList safetyKeys = section()->shownKeys();
    ASSERT_GE(safetyKeys.size(), 2);
    // One panel for each shown key, so no key is listed without its widget.
    EXPECT_EQ(section()->findChildren<SafetySectionPanel*>().size(), safetyKeys.size());
    EXPECT_TRUE(row("Safety")->isChecked());
    // The object name is built from the same title function as the label, so the test does not
    // repeat the text. The 0 is the instance of the block.
    const QString lowBattery = safetyBlockTitle(SafetyFocus{0, SafetySection::lowBattery});
    auto* sub = page->findChild<QPushButton*>(QStringLiteral("sub-") + lowBattery);
    ASSERT_NE(sub, nullptr);
    QTest::mouseClick(sub, Qt::LeftButton);
    pump();
    EXPECT_EQ(section()->shownKeys().size(), 1);
    // Choosing the sub-item moves the selection from the row to the sub-item, which reports it
    // through its accessible description. The button is looked up again instead of reusing `sub`.
    EXPECT_FALSE(row("Safety")->isChecked());
    EXPECT_EQ(page->findChild<QPushButton*>(QStringLiteral("sub-") + lowBattery)->accessibleDescription(), "selected");
    test::saveScreenshot(page->grab().toImage(), "setup_page_px4_safety_low_battery.png");

    QTest::mouseClick(row("RTL 返航"), Qt::LeftButton);
    pump();
    ASSERT_NE(section(), nullptr);
    // Opening another row drops the focus left by the low battery sub-item.
    EXPECT_FALSE(bloc->state().safetyFocus);
    EXPECT_FALSE(section()->findChildren<RtlSectionPanel*>().isEmpty());
    test::saveScreenshot(page->grab().toImage(), "setup_page_px4_rtl.png");

    QTest::mouseClick(row("Power"), Qt::LeftButton);
    pump();
    ASSERT_NE(section(), nullptr);
    // Only BAT1_ parameters were delivered, so there is one block, with one sub-item for it.
    EXPECT_EQ(section()->shownKeys(), QStringList{"power-1"});
    ASSERT_NE(page->findChild<QPushButton*>("sub-Battery 1"), nullptr);
    test::saveScreenshot(page->grab().toImage(), "setup_page_px4_power.png");
    // "Calculate" opens the scale calculator over the page.
    for (auto* button : section()->findChildren<QPushButton*>())
        if (button->text() == "Calculate") {
            QTest::mouseClick(button, Qt::LeftButton);
            break;
        }
    pump();
    auto* calculator = page->findChild<PowerCalibrationDialog*>();
    ASSERT_NE(calculator, nullptr);
    EXPECT_EQ(calculator->windowTitle(), "Calculate Voltage divider");
    // Closes the dialog before the test goes on to click rows of the page beneath it.
    calculator->reject();
    pump();

    QTest::mouseClick(row("Arming Checks"), Qt::LeftButton);
    pump();
    EXPECT_NE(qobject_cast<ArmingChecksView*>(page->sectionView()), nullptr);
    test::saveScreenshot(page->grab().toImage(), "setup_page_px4_arming_checks.png");

    // Arming the vehicle puts the red notice on the section and keeps the power panel read-only.
    QTest::mouseClick(row("Power"), Qt::LeftButton);
    pump();
    page->setArmed(true);
    pump();
    // Arming must not hide the block. It stays readable, and only its buttons for calculating are
    // disabled.
    EXPECT_EQ(section()->shownKeys(), QStringList{"power-1"});
    for (auto* button : section()->findChildren<QPushButton*>()) {
        if (button->text() == "Calculate") {
            EXPECT_FALSE(button->isEnabled());
        }
    }
}

// The ArduCopter tuning row opens one panel per section with content; a sub-item narrows it.
TEST_F(VehicleConfigPageTest, ArduCopterTuningOpensItsSectionPanels) {
    open(AutopilotKind::arduPilot);
    // Set before the parameters are delivered, so the tuning views are in place when the rows and
    // panels are worked out.
    page->setTuningViews(setupTuningViews(std::nullopt));
    deliver(setOf({{"FS_THR_ENABLE", 1}, {"ATC_ANG_RLL_P", 4.5}, {"ATC_RAT_RLL_P", 0.135}, {"MOT_SPIN_ARM", 0.1},
                   {"MOT_SPIN_MIN", 0.15}, {"AUTOTUNE_AXES", 7}, {"TUNE", 0}},
                  7, 7, ParameterSyncStatus::complete));
    auto section = [this] { return qobject_cast<SetupSectionView*>(page->sectionView()); };
    // Without the tuning services the advanced view cannot open.
    EXPECT_EQ(row("Tuning - Advanced")->toolTip(), "尚未開放");

    QTest::mouseClick(row("Tuning"), Qt::LeftButton);
    pump();
    ASSERT_NE(section(), nullptr);
    EXPECT_EQ(section()->findChild<QLabel*>("sectionDescription")->text(), "設定飛行性能與控制器參數。");
    // AUTOTUNE_AXES adds the AutoTune block to flight response and in-flight tuning, which makes
    // three.
    EXPECT_EQ(section()->shownKeys().size(), 3);
    test::saveScreenshot(page->grab().toImage(), "setup_page_arducopter_tuning.png");

    auto* sub = page->findChild<QPushButton*>(QStringLiteral("sub-自動調參（AutoTune）"));
    ASSERT_NE(sub, nullptr);
    QTest::mouseClick(sub, Qt::LeftButton);
    pump();
    // The sub-item keeps the tuning section and sets its focus. The state holds that focus, and
    // the view narrows to one block because of it.
    EXPECT_EQ(weakBloc.lock()->state().tuningFocus, ArduTuningSection::autoTune);
    EXPECT_EQ(section()->shownKeys().size(), 1);
}

TEST_F(VehicleConfigPageTest, ArduPilotFailsafesAndFlightSafetyShareOneViewThatFollowsTheSection) {
    open(AutopilotKind::arduPilot);
    deliver(setOf({{"FS_THR_ENABLE", 1}, {"FS_THR_VALUE", 975}, {"FS_OPTIONS", 9}, {"BATT_MONITOR", 4},
                   {"BATT_CAPACITY", 5000}, {"BATT_FS_LOW_ACT", 2}, {"BATT_LOW_VOLT", 10.5}, {"BATT2_MONITOR", 4},
                   {"BATT2_FS_LOW_ACT", 2}, {"BATT2_LOW_VOLT", 10.5}, {"FENCE_ENABLE", 1}, {"FENCE_TYPE", 3},
                   {"FENCE_ALT_MAX", 100}, {"FENCE_RADIUS", 300}, {"FENCE_ACTION", 1}, {"RTL_ALT", 1500},
                   {"ARMING_CHECK", 1}},
                  17, 17, ParameterSyncStatus::complete));
    auto* bloc = weakBloc.lock().get();
    auto section = [this] { return qobject_cast<SetupSectionView*>(page->sectionView()); };

    QTest::mouseClick(row("Failsafes"), Qt::LeftButton);
    pump();
    ASSERT_NE(section(), nullptr);
    // Kept to compare with the view after the next click: both rows must use this same widget,
    // with only its description and blocks changed.
    QWidget* view = page->sectionView();
    EXPECT_EQ(section()->findChild<QLabel*>("sectionDescription")->text(),
              "設定電池、地面站、遙控器、油門、EKF 與航位推算的失控保護。");
    EXPECT_FALSE(section()->findChildren<SafetySectionPanel*>().isEmpty());
    // The second battery's failsafe carries its instance.
    EXPECT_NE(page->findChild<QPushButton*>(QStringLiteral("sub-電池失控保護 2")), nullptr);
    test::saveScreenshot(page->grab().toImage(), "setup_page_arducopter_failsafes.png");

    QTest::mouseClick(row("Flight Safety"), Qt::LeftButton);
    pump();
    EXPECT_EQ(page->sectionView(), view);
    EXPECT_EQ(section()->findChild<QLabel*>("sectionDescription")->text(), "設定返航與電子圍籬。");
    test::saveScreenshot(page->grab().toImage(), "setup_page_arducopter_flight_safety.png");

    QTest::mouseClick(row("Arming Checks"), Qt::LeftButton);
    pump();
    EXPECT_NE(qobject_cast<ArmingChecksView*>(page->sectionView()), nullptr);
    test::saveScreenshot(page->grab().toImage(), "setup_page_arducopter_arming_checks.png");
    // Both rows get the same checks, and the label is added to each message to tell which of them
    // failed.
    for (const char* label : {"Power", "RTL 返航"}) {
        QTest::mouseClick(row(label), Qt::LeftButton);
        pump();
        ASSERT_NE(section(), nullptr) << label;
        EXPECT_FALSE(section()->shownKeys().isEmpty()) << label;
        test::saveScreenshot(page->grab().toImage(),
                             QString::fromUtf8(label) == "Power" ? "setup_page_arducopter_power.png"
                                                                 : "setup_page_arducopter_rtl.png");
    }
    // RTL was the last row clicked in the loop, so it must be the section that is now selected.
    EXPECT_EQ(bloc->state().section, VehicleConfigSection::rtl);
}

TEST_F(VehicleConfigPageTest, ZoomByWidthAndTheArmedFlagFromTelemetry) {
    open(AutopilotKind::px4);
    // The zoom is the width divided by 800, kept between 1.0 and 1.2. Thus 700 is raised to 1.0,
    // 880 gives 1.1, and 1000 would give 1.25 but is held at 1.2. The sidebar follows with 140
    // times the zoom: 154 at 1.1 and 168 at 1.2.
    for (const auto& [width, zoom] : {std::pair{700, 1.0}, std::pair{800, 1.0}, std::pair{880, 1.1},
                                      std::pair{1000, 1.2}, std::pair{1920, 1.2}}) {
        page->resize(width, 700);
        pump();
        EXPECT_DOUBLE_EQ(page->zoom(), zoom) << width;
        EXPECT_EQ(page->findChild<SetupSidebar*>()->width(), qRound(140 * zoom)) << width;
    }
    // Set and cleared again, since the flag must follow the telemetry both ways and not stay on
    // after the first arming.
    page->setArmed(true);
    pump();
    EXPECT_TRUE(weakBloc.lock()->state().armed);
    page->setArmed(false);
    pump();
    EXPECT_FALSE(weakBloc.lock()->state().armed);
}

TEST_F(VehicleConfigPageTest, ClosingThePageClosesItsHolderAndDropsEdits) {
    open(AutopilotKind::px4);
    deliver(setOf({{"RTL_RETURN_ALT", 30}}, 1, 1, ParameterSyncStatus::complete));
    // A strong pointer this time, so the bloc outlives the page and can still be asked whether it
    // is closed. It also means that the page must close the bloc itself, as dropping its reference
    // would not destroy it.
    auto bloc = weakBloc.lock();
    bloc->add(VehicleConfigParameterEdited{"RTL_RETURN_ALT", 40});
    pump();
    EXPECT_EQ(bloc->state().pending.size(), 1);
    // The pending edit does not hold up the deletion, and no dialog or answer is needed. TearDown
    // later finds `page` null.
    delete page;
    pump();
    EXPECT_TRUE(bloc->isClosed());
}

}  // namespace
}  // namespace kestrix

namespace kestrix {
namespace {

// Builds the page by hand instead of using the fixture, because it needs the second constructor
// argument, a factory for the parameters bloc. The test keeps references to both blocs so that it
// can check them after the page is gone.
TEST(VehicleConfigPageParameters, TheParametersSectionHostsTheParametersListAndClosesItsHolderWithThePage) {
    test::DarkTheme theme;
    // Declared before the objects that are given it, so it is still there when they are destroyed.
    FakeClock clock;
    auto repo = std::make_shared<test::FakeVehicleParameters>();
    auto bloc = std::make_shared<VehicleConfigBloc>(VehicleTarget{1, 1, AutopilotKind::px4, {}}, false,
                                                    std::make_shared<SyncVehicleParameters>(repo),
                                                    std::make_shared<GetVehicleIdentity>(repo),
                                                    std::make_shared<WriteVehicleParameter>(repo));
    std::shared_ptr<ParametersBloc> parameters;
    // The page calls this with its target. The result is also stored in `parameters`, so a
    // non-null pointer later proves that the page asked for it.
    auto make = [&](const VehicleTarget& target) {
        parameters = std::make_shared<ParametersBloc>(std::make_shared<test::FakeFavoritesRepository>(clock),
                                                      std::make_shared<test::FakeMaintenanceRepository>(clock),
                                                      std::make_shared<test::FakeMetadataRepository>(clock), target,
                                                      clock);
        return parameters;
    };
    auto page = std::make_unique<VehicleConfigPage>(bloc, make);
    page->resize(1280, 800);
    page->show();
    pump();
    repo->snapshots.add(ParameterSet({{"RTL_RETURN_ALT", 30}, {"SYS_AUTOSTART", 4001}}, {}, 2, 2,
                                     ParameterSyncStatus::complete));
    pump();
    auto* row = page->findChild<QPushButton*>("side-Parameters");
    ASSERT_NE(row, nullptr);
    // An empty tooltip means that the row can be opened; a row that cannot would explain why.
    EXPECT_TRUE(row->toolTip().isEmpty());
    QTest::mouseClick(row, Qt::LeftButton);
    pump();
    EXPECT_EQ(bloc->state().section, VehicleConfigSection::parameters);
    EXPECT_NE(qobject_cast<ParametersView*>(page->sectionView()), nullptr);
    ASSERT_NE(parameters, nullptr);
    test::saveScreenshot(page->grab().toImage(), "vehicle_config_page_parameters.png");
    // No pump follows, so both blocs must already be closed when the page's destructor returns.
    page.reset();
    EXPECT_TRUE(parameters->isClosed());
    EXPECT_TRUE(bloc->isClosed());
}

}  // namespace
}  // namespace kestrix
