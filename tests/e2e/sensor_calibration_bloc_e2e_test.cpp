// The setup page's sensor calibration holder over the real core against a simulated ArduPilot:
// an accelerometer calibration stepped side by side to its end, and a start the vehicle turns
// away for now.
#include <gtest/gtest.h>

#include "event_wait.h"
#include "loopback_rig.h"
#include "mavlink/enums.h"
#include "native/sensor_calibration_ffi_data_source.h"
#include "vehicle_setup/sensors/calibration_texts.h"
#include "vehicle_setup/sensors/sensor_calibration_bloc.h"
#include "vehicle_setup/sensors/sensor_calibration_repository_impl.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;
using sim::Autopilot;

class SensorCalibrationBlocEndToEnd : public ::testing::Test {
  protected:
    // A constructor cannot use the ASSERT macros, which return from the function, so a missing
    // vehicle is recorded as a failure and the test body still runs.
    SensorCalibrationBlocEndToEnd() {
        link = rig.connectAndStartVehicle();
        EXPECT_TRUE(waitUntil([&] { return !rig.telemetry.empty(); }, 5s));
        auto repository =
            std::make_shared<SensorCalibrationRepositoryImpl>([source = source] { return source; }, 6s);
        bloc = std::make_unique<SensorCalibrationBloc>(repository, VehicleTarget{link, 1, AutopilotKind::arduPilot, {}});
        // Listening begins before the watch is started, so the first progress it brings is not
        // missed.
        sub = bloc->stream().listen([this](const SensorCalibrationState& s) {
            if (!s.progress) return;
            const QString text = calibrationPhaseText(*s.progress);
            // Repeats in a row are kept once: A, A, B, A is recorded as A, B, A.
            if (texts.isEmpty() || texts.last() != text) texts << text;
            // Place the vehicle on each side it asks for, once, as an operator would.
            if (s.progress->phase == CalibrationPhase::waitingForSide && s.progress->currentSide &&
                asked.insert(int(*s.progress->currentSide)).second) {
                // The insertion succeeds the first time a side is seen, so further progress
                // reports for the same side do not send a second confirmation.
                bloc->add(SensorCalibrationProceedRequested{});
            }
        });
        bloc->add(SensorCalibrationWatchStarted{});
    }

    // Declared before the data source, whose initialiser takes the rig's session.
    LoopbackRig rig{Autopilot::ardupilot};
    std::shared_ptr<SensorCalibrationFfiDataSource> source =
        std::make_shared<SensorCalibrationFfiDataSource>(rig.session());
    int link = 0;
    std::unique_ptr<SensorCalibrationBloc> bloc;
    Subscription sub;
    QStringList texts;
    std::set<int> asked;
};

TEST_F(SensorCalibrationBlocEndToEnd, AccelerometerRunsSideBySideToItsEnd) {
    // The test sends nothing but the start; the fixture's listener confirms the sides as they are
    // asked for.
    bloc->add(SensorCalibrationStartRequested{CalibrationType::accel});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().progress && bloc->state().progress->isFinal(); }, 15s));
    EXPECT_EQ(calibrationPhaseText(*bloc->state().progress), "校正完成。請重新開機飛控後再飛行。");
    EXPECT_EQ(texts.front(), "等待飛控回應…");
    // Checks that each side was asked for, but not in which order.
    for (const char* side : {"水平放置", "上下顛倒", "機頭朝下", "機尾朝下", "左側朝下", "右側朝下"}) {
        EXPECT_TRUE(texts.contains(QStringLiteral("請把載具「%1」並保持不動，再按「下一步」。").arg(side))) << side;
    }
    EXPECT_EQ(bloc->state().progress->sidesCompleted.size(), 6u);
}

TEST_F(SensorCalibrationBlocEndToEnd, ATemporarilyRejectedStartSaysWhy) {
    // Set before the start is requested, since it decides how the vehicle answers that command.
    rig.withVehicle([&](sim::Vehicle& v) {
        v.set_calibration_behaviour(sim::CalibrationBehaviour{.refuse = mavlink::MavResult::TEMPORARILY_REJECTED});
        return 0;
    });
    bloc->add(SensorCalibrationStartRequested{CalibrationType::accel});
    // A refusal is a final progress too, so the same wait serves for success and failure and the
    // text tells them apart.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().progress && bloc->state().progress->isFinal(); }, 10s));
    EXPECT_EQ(calibrationPhaseText(*bloc->state().progress),
              "飛控暫時拒絕：可能已解鎖、正在進行其他工作，或前置檢查未通過。");
}

}  // namespace
}  // namespace kestrix::e2e
