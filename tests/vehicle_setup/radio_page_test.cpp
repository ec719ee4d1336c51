/*
 * Tests the flight-modes and radio sections inside the whole setup page, with fake telemetry and
 * parameters behind it. open() builds the bloc, the page and the calibration cubit, connects them,
 * and feeds in one complete parameter snapshot; after that a test works through the sidebar and
 * the widgets, found by their object names. Because state changes reach the page through the event
 * loop, steps are followed by pump(). Several tests also save screenshots at different window
 * widths.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "core/fake_clock.h"
#include "fake_vehicle_parameters.h"
#include "parameters/fake_parameters_page.h"
#include "parameters/parameters_bloc.h"
#include "live_telemetry_fixture.h"
#include "radio_fakes.h"
#include "screenshot_support.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/flight_modes/flight_modes_view.h"
#include "vehicle_setup/page/vehicle_config_page.h"
#include "vehicle_setup/radio/radio_calibration_cubit.h"
#include "vehicle_setup/radio/radio_view.h"

namespace kestrix {
namespace {

using test::pump;

// The setup page hosts the flight-modes and radio sections with the vehicle table, and a radio
// calibration holds the page only as long as its vehicle is there.
class RadioPageTest : public ::testing::Test {
  protected:
    // The calibration cubit and live telemetry are handed over before the page is shown, and the
    // parameters arrive only after the first pump, as they would from a vehicle that answers
    // later. The target here must carry the same system and autopilot as the fake's identity.
    void open(AutopilotKind kind, ParameterValues values, VehicleConfigPage::MakeParameters make = {}) {
        repo->identity.systemId = 1;
        repo->identity.autopilot = kind;
        const VehicleTarget target{1, 1, kind, {}};
        auto setup = std::make_shared<VehicleConfigBloc>(target, false, std::make_shared<SyncVehicleParameters>(repo),
                                                         std::make_shared<GetVehicleIdentity>(repo),
                                                         std::make_shared<WriteVehicleParameter>(repo));
        page = new VehicleConfigPage(setup, std::move(make));
        radio = std::make_shared<RadioCalibrationCubit>(maintenance, std::make_shared<test::NoSettings>(), target);
        page->setCalibrationHolders(nullptr, radio);
        page->setLiveTelemetry(vehicles.live());
        page->resize(1280, 800);
        page->show();
        pump();
        repo->snapshots.add(ParameterSet(values, {}, values.size(), values.size(), ParameterSyncStatus::complete));
        pump();
    }
    // The page is deleted here, while the cubit and the fakes it uses still exist; as fixture
    // members they go only after TearDown.
    void TearDown() override { delete page; }
    // Gives null when the sidebar has no such row.
    QPushButton* row(const QString& label) { return page->findChild<QPushButton*>("side-" + label); }
    void select(const QString& label) {
        QTest::mouseClick(row(label), Qt::LeftButton);
        pump();
    }

    test::DarkTheme theme;
    test::FakeLiveTelemetry vehicles;
    std::shared_ptr<test::FakeVehicleParameters> repo = std::make_shared<test::FakeVehicleParameters>();
    std::shared_ptr<test::QuietMaintenance> maintenance = std::make_shared<test::QuietMaintenance>();
    std::shared_ptr<RadioCalibrationCubit> radio;
    // A QPointer does not own the page; it turns null once the page is deleted.
    QPointer<VehicleConfigPage> page;
};

ParameterValues px4() {
    ParameterValues v;
    v.set("SYS_AUTOSTART", 4001);
    v.set("RC_MAP_FLTMODE", 5);
    // Slot i holds mode i - 1, so the six slots all differ and a mixed-up position would show.
    for (int i = 1; i <= 6; ++i) v.set(QStringLiteral("COM_FLTMODE%1").arg(i), i - 1);
    for (int n = 1; n <= 8; ++n) v.set(QStringLiteral("RC%1_REV").arg(n), 1);
    v.set("RC_MAP_ROLL", 1);
    v.set("RC_MAP_PITCH", 2);
    v.set("RC_MAP_THROTTLE", 3);
    v.set("RC_MAP_YAW", 4);
    return v;
}

TEST_F(RadioPageTest, ARunEndsAndLetsThePageGoWhenTheVehicleGoesOffline) {
    open(AutopilotKind::px4, px4());
    vehicles.rc({1500, 1500, 1000, 1500, 1500, 1000, 1000, 1000});
    ASSERT_TRUE(row("Radio")->isEnabled());
    select("Radio");
    ASSERT_TRUE(qobject_cast<RadioView*>(page->sectionView()));
    page->findChild<QPushButton*>("radio-calibrate")->click();
    pump();
    // The lock follows from the run alone: the button was clicked and no stick has moved yet.
    EXPECT_TRUE(page->calibrationLocked());
    test::saveScreenshot(page->grab().toImage(), "setup_page_radio_px4.png");

    vehicles.offline();
    pump();
    EXPECT_FALSE(page->calibrationLocked());
    // The lock goes but the prompt stays, so the operator can read why the run stopped and close
    // it by hand.
    EXPECT_EQ(page->findChild<QLabel*>("radioCalibrationPrompt")->text(), QStringLiteral("載具已離線，校正已停止"));
    EXPECT_EQ(maintenance->flags, std::vector<bool>({true, false}));
    EXPECT_TRUE(page->findChild<QPushButton*>("radio-close")->isVisibleTo(page));
}

TEST_F(RadioPageTest, FlightModesOpenFromTheSidebar) {
    open(AutopilotKind::px4, px4());
    vehicles.rc({1500, 1500, 1000, 1500, 1900, 1000, 1000, 1000});
    select("Flight Modes");
    ASSERT_TRUE(qobject_cast<FlightModesView*>(page->sectionView()));
    // Channel 5 comes from RC_MAP_FLTMODE, and its 1900 falls in the last of the six positions.
    EXPECT_EQ(page->findChild<QLabel*>("flight-mode-position")->text(),
              QStringLiteral("開關位置：Flight Mode 6（CH5 1900 µs）"));
    test::saveScreenshot(page->grab().toImage(), "setup_page_flight_modes_px4.png");
    // The page's larger type at full-HD width, and a narrow window where the columns wrap.
    page->resize(1920, 1080);
    pump();
    test::saveScreenshot(page->grab().toImage(), "setup_page_flight_modes_px4_1920.png");
    select("Radio");
    test::saveScreenshot(page->grab().toImage(), "setup_page_radio_px4_1920.png");
    page->resize(800, 800);
    pump();
    test::saveScreenshot(page->grab().toImage(), "setup_page_radio_px4_800.png");
}

// ArduPilot names its channel options in the parameter descriptions, which the page loads for
// the flight-modes section.
TEST_F(RadioPageTest, ArduPilotChannelOptionsGetTheirNamesOnceTheDescriptionsLoad) {
    using namespace std::chrono_literals;
    FakeClock clock;
    // The fake repository works on the fake clock, so the descriptions arrive only when the test
    // advances it. That leaves time to see the page without names first.
    auto metadata = std::make_shared<test::FakeMetadataRepository>(clock);
    ParameterMeta option;
    option.name = "RC7_OPTION";
    option.options = {{0, "Do Nothing"}, {41, "ArmDisarm"}};
    metadata->answer = ParameterMetadata({option}, ParameterMetadataSource::bundled);
    std::shared_ptr<ParametersBloc> parameters;
    // Captures the test's locals by reference, so the page may call it only while the test body
    // runs. `parameters` keeps a share of the bloc until the body ends.
    auto make = [&](const VehicleTarget& target) {
        parameters = std::make_shared<ParametersBloc>(std::make_shared<test::FakeFavoritesRepository>(clock),
                                                      std::make_shared<test::FakeMaintenanceRepository>(clock),
                                                      metadata, target, clock);
        return parameters;
    };
    ParameterValues v;
    v.set("SYSID_THISMAV", 1);
    v.set("FS_THR_ENABLE", 1);
    v.set("FLTMODE_CH", 5);
    v.set("RC7_OPTION", 41);
    open(AutopilotKind::arduPilot, v, make);
    select("Flight Modes");
    // Looked up anew on each call, because the section may rebuild its widgets when the names
    // arrive and a kept pointer could then dangle.
    auto combo = [&] { return page->findChild<QWidget*>("switch-option-7")->findChild<QComboBox*>(); };
    // Until the descriptions load, the raw value stands in for the option's name.
    EXPECT_EQ(combo()->currentText(), QStringLiteral("41"));
    EXPECT_TRUE(page->findChild<QLabel*>("optionNamesLoading"));
    // Waits at most 4 x 500 ms of fake time and stops as soon as the loading label is gone.
    for (int i = 0; i < 4 && page->findChild<QLabel*>("optionNamesLoading"); ++i) {
        clock.advance(500ms);
        pump();
    }
    EXPECT_FALSE(page->findChild<QLabel*>("optionNamesLoading"));
    EXPECT_EQ(combo()->currentText(), QStringLiteral("ArmDisarm"));
}

}  // namespace
}  // namespace kestrix
