/*
 * Checks that a running calibration holds the setup page and that its end releases it. Fake
 * repositories let a test play the vehicle: a start is requested through the bloc or cubit, send()
 * supplies the progress, and the relay passes the run on to the setup bloc as its calibrating flag
 * and, after a success, a parameter refresh. CalibrationLock joins the sensor and radio runs into
 * one state. Events are handled in the event loop, so pump() has to come between an action and the
 * check of its result.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "core/app_logo.h"
#include "screenshot_support.h"
#include "vehicle_config_fixture.h"
#include "vehicle_setup/page/calibration_lock.h"
#include "vehicle_setup/page/sensor_calibration_relay.h"
#include "vehicle_setup/page/vehicle_config_page.h"
#include "vehicle_setup/radio/radio_calibration_cubit.h"
#include "vehicle_setup/sensors/sensor_calibration_bloc.h"

namespace kestrix {
namespace {

using test::pump;

class FakeSensorCalibration final : public SensorCalibrationRepository {
  public:
    Result<Stream<CalibrationProgress>> watch(const VehicleTarget&) override { return updates.stream(); }
    // The same id that send() puts on its updates, so they belong to the run that was started.
    Result<std::uint64_t> start(const VehicleTarget&, CalibrationType) override { return 7; }
    Result<void> proceed(const VehicleTarget&) override { return {}; }
    Result<void> cancel(const VehicleTarget&) override { return {}; }
    QCoro::Task<Result<void>> factoryReset(VehicleTarget) override { co_return Result<void>{}; }
    // Plays one progress report from the vehicle, always for the gyro run, and lets its effects
    // settle before returning.
    void send(CalibrationPhase phase) {
        CalibrationProgress p;
        p.requestId = 7;
        p.type = CalibrationType::gyro;
        p.phase = phase;
        updates.add(p);
        pump();
    }
    StreamController<CalibrationProgress> updates{StreamOptions{.broadcast = true, .sync = true}};
};

// Every request succeeds at once without a vehicle, so a radio run is never held up by maintenance
// calls.
class QuietMaintenance final : public VehicleMaintenanceRepository {
  public:
    QCoro::Task<Result<void>> reboot(VehicleTarget) override { co_return Result<void>{}; }
    QCoro::Task<Result<void>> resetParametersToDefaults(VehicleTarget) override { co_return Result<void>{}; }
    QCoro::Task<Result<void>> setRcCalibrating(VehicleTarget, bool) override { co_return Result<void>{}; }
};

class StoredSettings final : public RadioDisplaySettingsRepository {
  public:
    // The page test looks for this stick mode 1 to see that the settings were loaded.
    QCoro::Task<Result<RadioDisplaySettings>> load() override { co_return RadioDisplaySettings{1, true}; }
    QCoro::Task<Result<void>> save(RadioDisplaySettings) override { co_return Result<void>{}; }
};

const VehicleTarget kTarget{1, 1, AutopilotKind::px4, {}};

std::shared_ptr<SensorCalibrationBloc> sensorsOn(std::shared_ptr<FakeSensorCalibration> repo) {
    return std::make_shared<SensorCalibrationBloc>(std::move(repo), kTarget);
}

std::shared_ptr<RadioCalibrationCubit> radio() {
    return std::make_shared<RadioCalibrationCubit>(std::make_shared<QuietMaintenance>(),
                                                   std::make_shared<StoredSettings>(), kTarget);
}

class SensorCalibrationRelayTest : public test::VehicleConfigFixture {
  protected:
    void SetUp() override {
        start(AutopilotKind::px4, {{"SYS_AUTOSTART", 4001}});
        // The bloc has to be watching before send() is called, or the progress would have no
        // listener.
        sensors->add(SensorCalibrationWatchStarted{});
        pump();
    }
    // Brings a run to the point where the vehicle has confirmed it; the caller then sends the
    // phase that ends it.
    void begin() {
        sensors->add(SensorCalibrationStartRequested{CalibrationType::gyro});
        pump();
        calibration->send(CalibrationPhase::running);
    }

    // Order matters: the bloc below is built from this repository when the members are
    // initialised.
    std::shared_ptr<FakeSensorCalibration> calibration = std::make_shared<FakeSensorCalibration>();
    std::shared_ptr<SensorCalibrationBloc> sensors = sensorsOn(calibration);
};

// Only a success reads the parameters again; every end clears the calibrating flag.
TEST_F(SensorCalibrationRelayTest, RefreshesOnlyAfterASucceededCalibration) {
    for (CalibrationPhase end : {CalibrationPhase::succeeded, CalibrationPhase::failed, CalibrationPhase::cancelled}) {
        SCOPED_TRACE(int(end));
        // The relay lives for one round only. One left over from the round before would react to
        // the same run as well.
        SensorCalibrationRelay relay(*sensors, *bloc);
        // Counted after the relay is made, so only downloads caused by the calibration add to it:
        // one for a success, none for a failure or a cancel.
        const int before = repo->syncs;
        begin();
        EXPECT_TRUE(bloc->state().calibrating);
        EXPECT_EQ(repo->syncs, before);
        calibration->send(end);
        EXPECT_FALSE(bloc->state().calibrating);
        EXPECT_EQ(repo->syncs, before + (end == CalibrationPhase::succeeded ? 1 : 0));
        // The refresh's download, so the next round starts from a loaded state.
        repo->snapshots.add(ParameterSet({{"SYS_AUTOSTART", 4001}}, {}, 1, 1, ParameterSyncStatus::complete));
        pump();
        // Clears the finished run, so the next round can start from an idle bloc.
        sensors->add(SensorCalibrationDismissed{});
        pump();
    }
}

TEST_F(SensorCalibrationRelayTest, AFinishedFactoryResetRefreshesWithoutACalibration) {
    SensorCalibrationRelay relay(*sensors, *bloc);
    const int before = repo->syncs;
    sensors->add(SensorFactoryResetRequested{});
    // The fake reset succeeds at once, so a single pump carries it through to done, and the
    // refresh comes without the calibrating flag staying set.
    pump();
    EXPECT_EQ(sensors->state().factoryReset, FactoryResetStatus::done);
    EXPECT_EQ(repo->syncs, before + 1);
    EXPECT_FALSE(bloc->state().calibrating);
}

TEST(CalibrationLock, HeldWhileEitherRunRuns) {
    CalibrationLock lock;
    QSignalSpy changes(&lock, &CalibrationLock::lockedChanged);
    lock.setRunning(CalibrationLock::Source::sensors, true);
    lock.setRunning(CalibrationLock::Source::radio, true);
    // The radio run still holds the lock, so this first release must not open it.
    lock.setRunning(CalibrationLock::Source::sensors, false);
    EXPECT_TRUE(lock.locked());
    lock.setRunning(CalibrationLock::Source::radio, false);
    EXPECT_FALSE(lock.locked());
    ASSERT_EQ(changes.size(), 2);  // on, then off: the inner changes do not flicker
    EXPECT_TRUE(changes[0][0].toBool());
    EXPECT_FALSE(changes[1][0].toBool());
}

class LockedPageTest : public ::testing::Test {
  protected:
    // The fake repository is shared by all three use cases, and the snapshot is added only once
    // the page is shown, so the page goes through its normal loading before a test begins.
    void SetUp() override {
        repo->identity.systemId = 1;
        auto setup = std::make_shared<VehicleConfigBloc>(kTarget, false, std::make_shared<SyncVehicleParameters>(repo),
                                                         std::make_shared<GetVehicleIdentity>(repo),
                                                         std::make_shared<WriteVehicleParameter>(repo));
        page = new VehicleConfigPage(setup);
        sensors = sensorsOn(calibration);
        radioRun = radio();
        page->setCalibrationHolders(sensors, radioRun);
        page->resize(1000, 700);
        page->show();
        pump();
        repo->snapshots.add(ParameterSet({{"SYS_AUTOSTART", 4001}, {"BAT1_SOURCE", 0}, {"BAT1_N_CELLS", 4}}, {}, 3, 3,
                                         ParameterSyncStatus::complete));
        pump();
    }
    // The page pointer is a QPointer and turns null when a test deletes the page itself; deleting
    // null here then does nothing.
    void TearDown() override { delete page; }
    QPushButton* row(const QString& label) { return page->findChild<QPushButton*>("side-" + label); }
    // Checks every way out together, so none can stay open while the others are locked: the close
    // button, the logo and the section rows, with the tooltip that gives the reason.
    void expectLocked(bool locked) {
        EXPECT_EQ(page->calibrationLocked(), locked);
        auto* close = page->findChild<QToolButton*>("closeButton");
        EXPECT_EQ(close->isEnabled(), !locked);
        EXPECT_EQ(close->toolTip(), locked ? "校正進行中，請先完成或取消" : "關閉");
        EXPECT_EQ(page->findChild<AppLogo*>("pageLogo")->isTappable(), !locked);
        EXPECT_EQ(row("Summary")->toolTip(), locked ? "校正進行中，請先完成或取消" : QString());
    }

    test::DarkTheme theme;
    std::shared_ptr<test::FakeVehicleParameters> repo = std::make_shared<test::FakeVehicleParameters>();
    std::shared_ptr<FakeSensorCalibration> calibration = std::make_shared<FakeSensorCalibration>();
    std::shared_ptr<SensorCalibrationBloc> sensors;
    std::shared_ptr<RadioCalibrationCubit> radioRun;
    QPointer<VehicleConfigPage> page;
};

// A running sensor calibration holds the page: no leaving, no section change; its end lets go.
TEST_F(LockedPageTest, ASensorCalibrationHoldsThePageUntilItEnds) {
    EXPECT_EQ(radioRun->state().stickMode, 1);  // the page loaded the radio display settings
    expectLocked(false);
    sensors->add(SensorCalibrationStartRequested{CalibrationType::gyro});
    pump();
    // The page locks on the request itself, before the vehicle has reported any progress, so there
    // is no gap in which it could be left.
    expectLocked(true);
    EXPECT_TRUE(page->bloc()->state().calibrating);

    QSignalSpy finished(page.data(), &VehicleConfigPage::finished);
    page->leave();
    // A close event starts out accepted, so the page has to refuse it explicitly. sendEvent
    // delivers it directly, which is why the answer can be read on the next line.
    QCloseEvent close;
    QCoreApplication::sendEvent(page, &close);
    EXPECT_FALSE(close.isAccepted());
    QTest::mouseClick(row("Power"), Qt::LeftButton);
    pump();
    EXPECT_EQ(page->bloc()->state().section, VehicleConfigSection::summary);
    // Neither leave() nor the close event got through.
    EXPECT_EQ(finished.size(), 0);
    test::saveScreenshot(page->grab().toImage(), "setup_page_calibration_locked.png");

    // Waiting for the user to turn the vehicle is still part of the run and keeps the lock.
    calibration->send(CalibrationPhase::waitingForSide);
    expectLocked(true);
    // A failure releases the page as well, without the result having to be dismissed first.
    calibration->send(CalibrationPhase::failed);
    expectLocked(false);
    EXPECT_FALSE(page->bloc()->state().calibrating);
    QTest::mouseClick(row("Power"), Qt::LeftButton);
    pump();
    EXPECT_EQ(page->bloc()->state().section, VehicleConfigSection::power);
    // The same call that was refused above now ends the page, and it signals this once.
    page->leave();
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(LockedPageTest, ARadioCalibrationStepHoldsThePageAndTheHoldersCloseWithIt) {
    // No sensor run is involved here: the radio run alone must lock the page, and cancelling it
    // must be enough to release it.
    radioRun->start({1500, 1500, 1000, 1500});
    pump();
    expectLocked(true);
    radioRun->cancel();
    pump();
    expectLocked(false);

    // The test still holds both shared pointers, so the holders are closed by the page going away
    // and not by their last owner letting go.
    delete page;
    EXPECT_TRUE(sensors->isClosed());
    EXPECT_TRUE(radioRun->isClosed());
}

}  // namespace
}  // namespace kestrix
