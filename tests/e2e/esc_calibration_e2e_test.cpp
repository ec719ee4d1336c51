// The ESC calibration panel over the real core against a simulated ArduCopter: the vehicle's
// ESC_CALIBRATION becomes 3 only after a full slide of the confirmation, and 0 again when the
// scheduled calibration is cancelled.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "core/slide_to_confirm.h"
#include "event_wait.h"
#include "mavlink/messages.h"
#include "mission_param_rig.h"
#include "native/vehicle_maintenance_ffi_data_source.h"
#include "parameters/parameter_use_cases.h"
#include "parameters/vehicle_maintenance_repository_impl.h"
#include "parameters/vehicle_parameter_repository_impl.h"
#include "vehicle_config_over_rig.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/esc/esc_calibration_panel.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;

// Brings up the simulated vehicle, then the bloc, then the panel, each needing the one before.
// Members are destroyed in reverse order, so `host` goes before `bloc`, and `bloc` before `rig`.
class EscCalibrationEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::VehicleConfig config;
        config.autopilot = sim::Autopilot::ardupilot;
        link = rig.addVehicle(config);
        ASSERT_TRUE(rig.startAndWaitForVehicles());
        bloc = vehicleConfigOverRig(rig, VehicleTarget{link, 1, AutopilotKind::arduPilot, {}});
        bloc->add(VehicleConfigStarted{});
        // The panel is built only once the configuration is ready, so the tests start with a
        // loaded parameter state.
        ASSERT_TRUE(waitUntil([&] { return bloc->state().status == VehicleConfigStatus::ready; }, 30s));
        panel = new EscCalibrationPanel(bloc.get(), &host);
        host.resize(640, 340);
        panel->resize(640, 340);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    void TearDown() override {
        // gtest runs this even after a failed ASSERT in SetUp or in the test, so the panel may
        // still be null or a dialog may still be open.
        if (panel && panel->dialog()) panel->dialog()->reject();
    }

    // Returns null when no dialog appeared. ASSERT can't be used in a function that returns a
    // value, so callers must assert on the result.
    EscCalibrationDialog* openDialog() {
        QTest::mouseClick(panel->body()->calibrateButton(), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return panel->dialog() != nullptr; }, 2s));
        EscCalibrationDialog* dialog = panel->dialog();
        if (dialog) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        }
        return dialog;
    }
    // Drags the knob by a share of its free travel, counted from where it is now. With a slider
    // 300 wide and a knob 50 wide, travel is 250 and 0.8 moves it 200 pixels. Events go to the
    // dialog's window, hence the mapping from slider to dialog coordinates.
    void slide(EscCalibrationDialog* dialog, double fraction) {
        SlideToConfirm* slider = dialog->slider();
        const int travel = slider->width() - slider->knob()->width();
        QPoint grip = slider->knob()->geometry().center();
        auto at = [&](QPoint p) { return slider->mapTo(dialog, p); };
        QTest::mousePress(dialog->windowHandle(), Qt::LeftButton, {}, at(grip));
        grip += QPoint(static_cast<int>(travel * fraction), 0);
        QTest::mouseMove(dialog->windowHandle(), at(grip));
        QTest::mouseRelease(dialog->windowHandle(), Qt::LeftButton, {}, at(grip));
    }
    double vehicleValue() {
        // -1 stands for a parameter the vehicle lacks, so it can't pass for the 0 or 3 the tests
        // expect.
        return rig.withVehicle(0, [](sim::Vehicle& v) { return v.params().get_or("ESC_CALIBRATION", -1); });
    }
    std::size_t paramSets() {
        // A running total for the vehicle, never reset between steps: the test expects 0, then 1,
        // then 2.
        return rig.withVehicle(0, [](sim::Vehicle& v) { return v.received_count(mavlink::ParamSet::kId); });
    }

    MissionParamRig rig;
    int link = 0;
    std::unique_ptr<VehicleConfigBloc> bloc;
    QWidget host;
    EscCalibrationPanel* panel = nullptr;
};

TEST_F(EscCalibrationEndToEnd, WritesThreeOnlyAfterTheSlideAndZeroOnCancel) {
    ASSERT_EQ(vehicleValue(), 0);
    EXPECT_EQ(panel->body()->calibrateButton()->text(), QStringLiteral("開始校準"));

    // Cancelled, then released at 80 %: the vehicle hears nothing.
    EscCalibrationDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // The old dialog must be gone first, or the wait in openDialog() would be met by it at once.
    ASSERT_TRUE(waitUntil([&] { return panel->dialog() == nullptr; }, 2s));
    dialog = openDialog();
    ASSERT_TRUE(dialog);
    slide(dialog, 0.8);
    // That nothing is sent can't be waited for, so a wrongly sent write gets this long to reach
    // the vehicle.
    pause(300ms);
    // The count is needed beside the value: a stray write of 0 would leave the value as it was.
    EXPECT_EQ(paramSets(), 0u);
    EXPECT_EQ(vehicleValue(), 0);

    slide(dialog, 1.0);
    // The vehicle's value is read right after this without another wait, so the note may appear
    // only once the vehicle holds 3.
    ASSERT_TRUE(waitUntil([&] { return panel->body()->scheduledNoteShown(); }, 10s));
    EXPECT_EQ(vehicleValue(), 3);
    EXPECT_EQ(paramSets(), 1u);
    EXPECT_EQ(panel->body()->calibrateButton()->text(), QStringLiteral("取消校準"));
    EXPECT_TRUE(bloc->state().pending.isEmpty());

    // Cancelling writes 0 at once, without a dialog.
    QTest::mouseClick(panel->body()->calibrateButton(), Qt::LeftButton);
    EXPECT_EQ(panel->dialog(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !panel->body()->scheduledNoteShown(); }, 10s));
    EXPECT_EQ(vehicleValue(), 0);
    EXPECT_EQ(paramSets(), 2u);
    EXPECT_EQ(panel->body()->calibrateButton()->text(), QStringLiteral("開始校準"));
}

// The vehicle runs the calibration at its next start-up and clears the request itself: after a
// reboot and a new download the panel offers calibration again.
TEST_F(EscCalibrationEndToEnd, AfterTheRebootTheScheduledCalibrationIsGone) {
    EscCalibrationDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    slide(dialog, 1.0);
    ASSERT_TRUE(waitUntil([&] { return panel->body()->scheduledNoteShown(); }, 10s));

    auto source = std::make_shared<VehicleMaintenanceFfiDataSource>(rig.session());
    VehicleMaintenanceRepositoryImpl maintenance{[source] { return source; }, 6s};
    const auto rebooted = outcomeOf(maintenance.reboot(bloc->state().target));
    ASSERT_TRUE(rebooted.value && rebooted.value->has_value());
    // The vehicle has already cleared its parameter here; the panel is checked only after the
    // refresh below.
    EXPECT_EQ(vehicleValue(), 0);
    bloc->add(VehicleConfigRefreshRequested{});
    // The status is still ready from SetUp, so waiting for ready alone would return before the new
    // download began.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == VehicleConfigStatus::loading; }, 2s));
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == VehicleConfigStatus::ready; }, 30s));
    EXPECT_FALSE(panel->body()->scheduledNoteShown());
    EXPECT_EQ(panel->body()->calibrateButton()->text(), QStringLiteral("開始校準"));
    EXPECT_TRUE(panel->body()->calibrateButton()->isEnabled());
}

}  // namespace
}  // namespace kestrix::e2e
