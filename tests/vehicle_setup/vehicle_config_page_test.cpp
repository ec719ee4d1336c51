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
#include "vehicle_setup/page/download_strip.h"
#include "vehicle_setup/page/setup_sidebar.h"
#include "vehicle_setup/page/summary_view.h"
#include "vehicle_setup/page/vehicle_config_page.h"
#include "vehicle_setup/vehicle_config_bloc.h"

namespace kestrix {
namespace {

using test::pump;

ParameterSet setOf(ParameterValues values, int received, int total, ParameterSyncStatus status) {
    return ParameterSet(std::move(values), {}, received, total, status);
}

class VehicleConfigPageTest : public ::testing::Test {
  protected:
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
        weakBloc = bloc;
        page = new VehicleConfigPage(std::move(bloc));
        page->resize(1280, 800);
        page->show();
        pump();
    }
    void TearDown() override { delete page; }
    void deliver(const ParameterSet& set) {
        repo->snapshots.add(set);
        pump();
    }
    QPushButton* row(const QString& label) { return page->findChild<QPushButton*>(QStringLiteral("side-") + label); }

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

    deliver(setOf({{"SYS_AUTOSTART", 4001}}, 400, 812, ParameterSyncStatus::loading));
    EXPECT_EQ(page->downloadStrip()->progressText(), "正在讀取參數 400 / 812");

    deliver(setOf({{"SYS_AUTOSTART", 4001}, {"RTL_RETURN_ALT", 30}}, 800, 812, ParameterSyncStatus::incomplete));
    EXPECT_EQ(page->downloadStrip()->noticeText(),
              "參數未完整下載（800 / 812），顯示「—」的欄位尚未取得，可按右上角重新讀取。");
    EXPECT_FALSE(page->downloadStrip()->progressShown());
    EXPECT_TRUE(page->findChild<QToolButton*>("refreshButton")->isEnabled());

    auto* summary = qobject_cast<SummaryView*>(page->sectionView());
    ASSERT_NE(summary, nullptr);
    const auto cards = summary->findChildren<SummaryCard*>();
    EXPECT_EQ(cards.size(), 7);
    QStringList values;
    for (auto* label : summary->findChildren<QLabel*>("summaryValue")) values << label->toolTip();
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

TEST(DownloadStripTest, FailedStatusWinsOverIncompleteSetWhichWinsOverTheEmptyStrip) {
    DownloadStrip strip;
    VehicleConfigState state;
    state.status = VehicleConfigStatus::failed;
    state.params = setOf({}, 800, 812, ParameterSyncStatus::incomplete);
    strip.render(state);
    EXPECT_EQ(strip.noticeText(), "無法讀取參數：未知錯誤");
    state.failure = Failure::unknownNative(QStringLiteral("連線中斷"));
    strip.render(state);
    EXPECT_EQ(strip.noticeText(), "無法讀取參數：連線中斷");
    state.status = VehicleConfigStatus::ready;
    strip.render(state);
    EXPECT_EQ(strip.noticeText(), "參數未完整下載（800 / 812），顯示「—」的欄位尚未取得，可按右上角重新讀取。");
    state.params = setOf({}, 812, 812, ParameterSyncStatus::complete);
    strip.render(state);
    EXPECT_EQ(strip.noticeText(), "");
    EXPECT_FALSE(strip.progressShown());
}

TEST_F(VehicleConfigPageTest, SidebarListsByAutopilotAndOnlyHostedSectionsOpen) {
    open(AutopilotKind::unknown);
    deliver(setOf({{"SYSID_THISMAV", 1}, {"ARSPD_TYPE", 0}}, 2, 2, ParameterSyncStatus::complete));
    ASSERT_NE(row("Airspeed"), nullptr);
    EXPECT_EQ(row("Tuning - Advanced"), nullptr);  // no copter failsafe parameters: not a copter
    ASSERT_NE(row("Failsafes"), nullptr);
    EXPECT_EQ(row("Failsafes")->toolTip(), "尚未開放");
    EXPECT_EQ(row("Firmware")->toolTip(), "尚未開放");
    EXPECT_TRUE(row("Summary")->isChecked());
    QTest::mouseClick(row("Failsafes"), Qt::LeftButton);
    pump();
    EXPECT_EQ(weakBloc.lock()->state().section, VehicleConfigSection::summary);

    VehicleConfigState copter;
    copter.target.autopilot = AutopilotKind::arduPilot;
    copter.params = setOf({{"FS_THR_ENABLE", 1}}, 1, 1, ParameterSyncStatus::complete);
    const auto copterEntries = sidebarEntries(copter, [](VehicleConfigSection) { return false; });
    ASSERT_FALSE(copterEntries.isEmpty());
    EXPECT_EQ(copterEntries.last(), (SidebarEntry{"Tuning - Advanced", std::nullopt}));

    VehicleConfigState px4;
    px4.target.autopilot = AutopilotKind::px4;
    const auto entries = sidebarEntries(px4, [this](VehicleConfigSection s) { return page->hosts(s); });
    QStringList labels;
    for (const auto& entry : entries) labels << entry.label;
    EXPECT_EQ(labels, (QStringList{"Actuators", "Airframe", "Arming Checks", "Flight Behavior", "Flight Modes",
                                   "Joystick", "PID Tuning", "Power", "Radio", "RTL 返航", "Safety", "Sensors"}));

    page->setCalibrationLocked(true);
    EXPECT_EQ(row("Summary")->toolTip(), "校正進行中，請先完成或取消");
    QSignalSpy finished(page.data(), &VehicleConfigPage::finished);
    page->leave();
    EXPECT_EQ(finished.size(), 0);
    page->setCalibrationLocked(false);
    page->leave();
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(VehicleConfigPageTest, ZoomByWidthAndTheArmedFlagFromTelemetry) {
    open(AutopilotKind::px4);
    for (const auto& [width, zoom] : {std::pair{700, 1.0}, std::pair{800, 1.0}, std::pair{880, 1.1},
                                      std::pair{1000, 1.2}, std::pair{1920, 1.2}}) {
        page->resize(width, 700);
        pump();
        EXPECT_DOUBLE_EQ(page->zoom(), zoom) << width;
        EXPECT_EQ(page->findChild<SetupSidebar*>()->width(), qRound(140 * zoom)) << width;
    }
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
    auto bloc = weakBloc.lock();
    bloc->add(VehicleConfigParameterEdited{"RTL_RETURN_ALT", 40});
    pump();
    EXPECT_EQ(bloc->state().pending.size(), 1);
    delete page;
    pump();
    EXPECT_TRUE(bloc->isClosed());
}

}  // namespace
}  // namespace kestrix

namespace kestrix {
namespace {

TEST(VehicleConfigPageParameters, TheParametersSectionHostsTheParametersListAndClosesItsHolderWithThePage) {
    test::DarkTheme theme;
    FakeClock clock;
    auto repo = std::make_shared<test::FakeVehicleParameters>();
    auto bloc = std::make_shared<VehicleConfigBloc>(VehicleTarget{1, 1, AutopilotKind::px4, {}}, false,
                                                    std::make_shared<SyncVehicleParameters>(repo),
                                                    std::make_shared<GetVehicleIdentity>(repo),
                                                    std::make_shared<WriteVehicleParameter>(repo));
    std::shared_ptr<ParametersBloc> parameters;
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
    EXPECT_TRUE(row->toolTip().isEmpty());
    QTest::mouseClick(row, Qt::LeftButton);
    pump();
    EXPECT_EQ(bloc->state().section, VehicleConfigSection::parameters);
    EXPECT_NE(qobject_cast<ParametersView*>(page->sectionView()), nullptr);
    ASSERT_NE(parameters, nullptr);
    test::saveScreenshot(page->grab().toImage(), "vehicle_config_page_parameters.png");
    page.reset();
    EXPECT_TRUE(parameters->isClosed());
    EXPECT_TRUE(bloc->isClosed());
}

}  // namespace
}  // namespace kestrix
