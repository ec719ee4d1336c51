// The ArduCopter tuning screens over the real core, against a simulated ArduCopter: a gain
// picked in the advanced view is written at once once tuning is unlocked; a flight-response
// pick waits as pending edits until the apply slide writes it with its coupled gain.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "core/fake_clock.h"
#include "core/slide_to_confirm.h"
#include "event_wait.h"
#include "mavlink/messages.h"
#include "mission_param_rig.h"
#include "native/tuning_telemetry_ffi_data_source.h"
#include "parameters/parameter_use_cases.h"
#include "parameters/vehicle_parameter_repository_impl.h"
#include "tuning/ardupilot/ardu_tuning_advanced_view.h"
#include "tuning/ardupilot/ardu_tuning_section_panel.h"
#include "tuning/ruler/tuning_ruler.h"
#include "tuning/telemetry/tuning_telemetry_repository_impl.h"
#include "vehicle_config_over_rig.h"
#include "vehicle_setup/controls/apply_changes_dialog.h"
#include "vehicle_setup/controls/pending_changes_bar.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;

// Drags the knob from its centre past the end of the track in ten steps. The slider's window must
// already be exposed, because the events go to its native window, which does not exist before the
// widget is shown.
void slide(SlideToConfirm* slider) {
    QWindow* window = slider->window()->windowHandle();
    // Window coordinates, to match the window the events are sent to.
    QPoint grip = slider->mapTo(slider->window(), slider->knob()->geometry().center());
    QTest::mousePress(window, Qt::LeftButton, {}, grip);
    for (int i = 0; i < 10; ++i) {
        // The + 1 makes up for the integer division. With a width of 305, ten steps of 30 would
        // end at 300, short of the full width; ten steps of 31 reach 310.
        grip += QPoint(slider->width() / 10 + 1, 0);
        QTest::mouseMove(window, grip);
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, grip);
}

// Both tests start from a bloc that is ready and check what the simulated vehicle received and
// holds. The bloc is declared after the rig and so is destroyed before it; the widgets are locals
// of the tests and go before both.
class ArduTuningEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::VehicleConfig config;
        config.autopilot = sim::Autopilot::ardupilot;
        link = rig.addVehicle(config);
        ASSERT_TRUE(rig.startAndWaitForVehicles());
        bloc = vehicleConfigOverRig(rig, VehicleTarget{link, 1, AutopilotKind::arduPilot, {}});
        bloc->add(VehicleConfigStarted{});
        // The sections are selected after this, when the bloc is ready to show them.
        ASSERT_TRUE(waitUntil([&] { return bloc->state().status == VehicleConfigStatus::ready; }, 30s));
    }
    // Gives -1 for a name the vehicle does not have.
    double vehicleValue(const QString& name) {
        return rig.withVehicle(0, [&](sim::Vehicle& v) { return v.params().get_or(name.toStdString(), -1); });
    }
    // A running total since start-up. The tests take it before an action and compare the
    // difference, so earlier writes do not matter.
    std::size_t paramSets() {
        return rig.withVehicle(0, [](sim::Vehicle& v) { return v.received_count(mavlink::ParamSet::kId); });
    }

    MissionParamRig rig;
    int link = 0;
    std::unique_ptr<VehicleConfigBloc> bloc;
    // Handed to the view by pointer, so it has to live longer than the view.
    FakeClock clock;
};

// The direct path: once unlocked, one press on an arrow becomes one PARAM_SET, without the pending
// list or the apply slide.
TEST_F(ArduTuningEndToEnd, AnAdvancedGainPickIsWrittenAtOnceAfterTheUnlock) {
    bloc->add(VehicleConfigSectionSelected{.section = VehicleConfigSection::tuningAdvanced, .powerFocus = {},
                                           .tuningFocus = {}});
    auto data = std::make_shared<TuningTelemetryFfiDataSource>(rig.session());
    auto repository = std::make_shared<TuningTelemetryRepositoryImpl>([data] { return data; });
    ArduTuningAdvancedView view(bloc.get(), TuningServices{repository, nullptr, nullptr, &clock});
    view.resize(1100, 760);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(waitUntil([&] { return view.findChild<TuningRuler*>("ardu-tuning-ruler-ATC_RAT_RLL_P"); }, 2s));
    // Checked before the unlock, so the enabled state seen later is known to come from the slide.
    EXPECT_FALSE(view.findChild<TuningRuler*>("ardu-tuning-ruler-ATC_RAT_RLL_P")->isRulerEnabled());

    slide(view.findChild<SlideToConfirm*>("tuning-unlock"));
    ASSERT_TRUE(waitUntil([&] { return bloc->state().tuningUnlocked; }, 2s));
    TuningRuler* ruler = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Looked up again on each poll instead of kept from before the unlock, so the test
            // also holds if the view rebuilds its rulers.
            ruler = view.findChild<TuningRuler*>("ardu-tuning-ruler-ATC_RAT_RLL_P");
            return ruler && ruler->isVisible() && ruler->isRulerEnabled();
        },
        2s));
    // Asked for before the press: afterwards the arrow's target is counted from the new value and
    // would be one step further on.
    const double target = ruler->arrowTarget(1).value();
    const std::size_t before = paramSets();
    ruler->pressArrow(1);
    // confirmed is waited for, not just a write in progress, so the vehicle's value can be read
    // right after.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().writes.value("ATC_RAT_RLL_P") == ParameterWriteStatus::confirmed; },
                          10s));
    // Both sides are narrowed to float, as the vehicle's value has been through a float on the
    // way.
    EXPECT_FLOAT_EQ(static_cast<float>(vehicleValue("ATC_RAT_RLL_P")), static_cast<float>(target));
    EXPECT_EQ(paramSets(), before + 1);
    // The pick was written without being queued for the slide.
    EXPECT_TRUE(bloc->state().pending.isEmpty());
}

// The two-stage path: one press queues a gain together with its coupled one, and the slide in the
// dialog writes both.
TEST_F(ArduTuningEndToEnd, AFlightResponsePickWaitsForTheSlideAndWritesItsCoupledGain) {
    bloc->add(VehicleConfigSectionSelected{.section = VehicleConfigSection::tuning, .powerFocus = {},
                                           .tuningFocus = {}});
    QWidget host;
    // Panel and bar have the host as parent and are deleted with it. They share the bloc, which is
    // how a pick in the panel reaches the bar.
    auto* panel = new ArduTuningSectionPanel(bloc.get(), ArduTuningSection::flightResponse, &host);
    auto* bar = new PendingChangesBar(bloc.get(), &host);
    bar->move(0, 720);
    bar->resize(720, 120);
    host.resize(720, 860);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QWidget* climb = panel->findChild<QWidget*>("fr-climb");
    // The group is found first and the ruler inside it, because the ruler's name, unlike that of
    // the group, says nothing about the gain.
    ASSERT_NE(climb, nullptr);
    auto* ruler = climb->findChild<TuningRuler*>("ruler");
    ASSERT_NE(ruler, nullptr);
    const double target = ruler->arrowTarget(1).value();
    const std::size_t before = paramSets();
    ruler->pressArrow(1);
    // One press, two entries: PSC_ACCZ_P and the PSC_ACCZ_I that follows from it.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().pending.size() == 2; }, 2s));
    EXPECT_EQ(paramSets(), before);  // nothing before the slide

    QTest::mouseClick(bar->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return bar->dialog() != nullptr; }, 2s));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar->dialog()));
    slide(bar->dialog()->slider());
    // An empty pending list and no apply in progress mean that both writes are done.
    ASSERT_TRUE(waitUntil([&] { return !bloc->state().applying && bloc->state().pending.isEmpty(); }, 20s));
    EXPECT_FLOAT_EQ(static_cast<float>(vehicleValue("PSC_ACCZ_P")), static_cast<float>(target));
    // The coupled gain is twice the picked one: a target of 0.55 for P would put 1.1 in I.
    EXPECT_FLOAT_EQ(static_cast<float>(vehicleValue("PSC_ACCZ_I")), static_cast<float>(2 * target));
    // One PARAM_SET for each of the two gains, and nothing besides.
    EXPECT_EQ(paramSets(), before + 2);
}

}  // namespace
}  // namespace kestrix::e2e
