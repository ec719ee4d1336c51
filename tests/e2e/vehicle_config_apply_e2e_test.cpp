// The setup state holder and its apply bar over the real core, against a simulated PX4 vehicle:
// edits wait as pending changes, a full slide writes them one by one, each only after the
// vehicle echoed the previous one.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "core/slide_to_confirm.h"
#include "event_wait.h"
#include "mavlink/messages.h"
#include "mission_param_rig.h"
#include "parameters/parameter_use_cases.h"
#include "parameters/vehicle_parameter_repository_impl.h"
#include "vehicle_config_over_rig.h"
#include "vehicle_setup/controls/apply_changes_dialog.h"
#include "vehicle_setup/controls/pending_changes_bar.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;

// The tests rely on the walk taking these three in the order A, B, C: when B fails, A must already
// be written and C still untouched.
const QString A = QStringLiteral("COM_LOW_BAT_ACT");
const QString B = QStringLiteral("GF_ACTION");
const QString C = QStringLiteral("RTL_RETURN_ALT");

// Each test starts with a ready state holder, three pending edits and a visible bar, but nothing
// written; slideFully() then sets the writes going.
class VehicleConfigApplyEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::VehicleConfig config;
        config.autopilot = sim::Autopilot::px4;
        link = rig.addVehicle(config);
        ASSERT_TRUE(rig.startAndWaitForVehicles());
        bloc = vehicleConfigOverRig(rig, VehicleTarget{link, 1, AutopilotKind::px4, {}});
        bloc->add(VehicleConfigStarted{});
        ASSERT_TRUE(waitUntil([&] { return bloc->state().status == VehicleConfigStatus::ready; }, 30s));
        bar = new PendingChangesBar(bloc.get(), &host);
        host.resize(720, 120);
        bar->resize(720, 120);
        host.show();
        // The bar's button is clicked and its visibility checked later, so the host window has to
        // be on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        // How many PARAM_SETs had reached the vehicle when each write started.
        watch = bloc->stream().listen([this](const VehicleConfigState& state) {
            // A write can stay in the sending state over several snapshots, so seenSending lets
            // only the first one count. If A's PARAM_SET is the only one the vehicle has received
            // when B starts, B records 1.
            for (const auto& [name, status] : state.writes) {
                if (status == ParameterWriteStatus::sending && !seenSending.contains(name)) {
                    seenSending.insert(name);
                    sentBefore.push_back(rig.withVehicle(0, [](sim::Vehicle& v) {
                        return v.received_count(mavlink::ParamSet::kId);
                    }));
                }
            }
            if (state.applying) countdown << bar->progressLine()->text();
        });
        // On the simulated vehicle B starts at 2 and C at 30, so these edits are real changes, and
        // the tests can tell a parameter that was never written by its old value.
        for (auto [name, value] : {std::pair{A, 2.0}, std::pair{B, 3.0}, std::pair{C, 45.5}}) {
            bloc->add(VehicleConfigParameterEdited{name, value});
        }
        ASSERT_TRUE(waitUntil([&] { return bloc->state().pending.size() == 3; }, 2s));
    }

    // Opens the dialog from the bar and drags its knob to the end. It returns once the knob is
    // released, so callers wait for the writes themselves.
    void slideFully() {
        QTest::mouseClick(bar->applyButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return bar->dialog() != nullptr; }, 2s));
        ApplyChangesDialog* dialog = bar->dialog();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        SlideToConfirm* slider = dialog->slider();
        QPoint grip = slider->knob()->geometry().center();
        // The mouse events go to the dialog's window, so points in the slider's coordinates have
        // to be mapped to the dialog's.
        auto at = [&](QPoint p) { return slider->mapTo(dialog, p); };
        QTest::mousePress(dialog->windowHandle(), Qt::LeftButton, {}, at(grip));
        // Moving by the whole slider width from the knob's centre ends past the right edge: a
        // centre at 20 on a 300 wide slider goes to 320.
        grip += QPoint(slider->width(), 0);
        QTest::mouseMove(dialog->windowHandle(), at(grip));
        QTest::mouseRelease(dialog->windowHandle(), Qt::LeftButton, {}, at(grip));
    }
    // Reads the simulated vehicle's own store, not the state holder's copy, so it proves what
    // really arrived; -1 means the vehicle has no such parameter.
    double vehicleValue(const QString& name) {
        return rig.withVehicle(0, [&](sim::Vehicle& v) { return v.params().get_or(name.toStdString(), -1); });
    }

    MissionParamRig rig;
    int link = 0;
    std::unique_ptr<VehicleConfigBloc> bloc;
    // Declared after bloc so that it is destroyed first, and with it the bar, its child, which was
    // given a plain pointer to the bloc.
    QWidget host;
    PendingChangesBar* bar = nullptr;
    Subscription watch;
    QSet<QString> seenSending;
    std::vector<std::size_t> sentBefore;
    QStringList countdown;
};

TEST_F(VehicleConfigApplyEndToEnd, AFullSlideWritesEachAfterThePreviousEcho) {
    EXPECT_EQ(bar->countLine()->text(), QStringLiteral("有 3 項參數變更尚未套用"));
    slideFully();
    // Not applying is also true before the walk begins, so the empty pending list is what shows
    // that it has finished.
    ASSERT_TRUE(waitUntil([&] { return !bloc->state().applying && bloc->state().pending.isEmpty(); }, 20s));
    // Writes sent without waiting could all start at 0; 0, 1, 2 means each started with exactly
    // the earlier ones received.
    EXPECT_EQ(sentBefore, (std::vector<std::size_t>{0, 1, 2}));
    countdown.removeDuplicates();
    EXPECT_EQ(countdown, (QStringList{QStringLiteral("正在寫入飛控…（剩 3 項）"), QStringLiteral("正在寫入飛控…（剩 2 項）"),
                                      QStringLiteral("正在寫入飛控…（剩 1 項）"), QStringLiteral("正在寫入飛控…（剩 0 項）")}));
    EXPECT_EQ(vehicleValue(A), 2);
    EXPECT_EQ(vehicleValue(B), 3);
    EXPECT_FLOAT_EQ(static_cast<float>(vehicleValue(C)), 45.5f);
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(VehicleConfigApplyEndToEnd, AVehicleThatKeepsAnotherValueStopsTheWalk) {
    // With B limited to 0 to 2, the requested 3 is refused and B stays at 2, which is the value
    // the failure line reports.
    rig.withVehicle(0, [&](sim::Vehicle& v) { v.set_param_range(B.toStdString(), 0, 2); });
    slideFully();
    ASSERT_TRUE(waitUntil([&] { return !bloc->state().applying && bloc->state().writeFailure; }, 20s));
    EXPECT_EQ(bar->failureLine()->text(),
              B + QStringLiteral(" 飛控沒有接受這個值（目前為 2），已停止；這一項與之後的 1 項都沒有寫入。"));
    EXPECT_EQ(bar->applyButton()->text(), QStringLiteral("重試…"));
    // A has left the list; the refused B and the unattempted C stay for the retry.
    EXPECT_EQ(bloc->state().pending.size(), 2);
    EXPECT_EQ(vehicleValue(C), 30);
}

TEST_F(VehicleConfigApplyEndToEnd, ArmingMidApplyStopsIt) {
    // The vehicle arms while the first write is on its way.
    bool armed = false;
    // Subscribed before the slide so that A's first sending state is not missed; the flag keeps
    // later snapshots from adding the event again.
    Subscription arm = bloc->stream().listen([&](const VehicleConfigState& state) {
        if (!armed && state.writes.value(A) == ParameterWriteStatus::sending) {
            armed = true;
            bloc->add(VehicleConfigArmedChanged{true});
        }
    });
    slideFully();
    ASSERT_TRUE(waitUntil([&] { return armed && !bloc->state().applying; }, 20s));
    EXPECT_TRUE(bar->failureLine()->text().startsWith(QStringLiteral(" 飛機已解鎖，已停止寫入，")));
    EXPECT_EQ(bloc->state().pending.size(), 2);
    // The write already under way is finished and its value taken over; only B and C are held
    // back.
    EXPECT_EQ(bloc->state().params[A], 2);
    EXPECT_EQ(vehicleValue(B), 2);
    EXPECT_FALSE(bar->applyButton()->isEnabled());
}

}  // namespace
}  // namespace kestrix::e2e
