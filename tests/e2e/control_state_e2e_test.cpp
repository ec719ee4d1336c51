// Controller-state streams over the real core: selecting the attitude or the position stream
// makes the simulated vehicle send its controller messages fast, and both the measured values
// and the set-points arrive as samples of their groups.
#include <gtest/gtest.h>

#include <memory>

#include "event_wait.h"
#include "loopback_rig.h"
#include "mavlink/enums.h"
#include "mavlink/messages.h"
#include "native/tuning_telemetry_ffi_data_source.h"

namespace kestrix::e2e {
namespace {

using namespace std::chrono_literals;
namespace mav = kestrix::mavlink;

class ControlStateEndToEnd : public ::testing::TestWithParam<sim::Autopilot> {
  protected:
    ControlStateEndToEnd() {
        feed = tuning.states().listen([this](const ControllerStateModel& s) { samples.push_back(s); },
                                      [this](std::exception_ptr e) { errors.push_back(describe(e)); });
        link = rig.connectAndStartVehicle();
    }

    std::size_t count(ControllerGroup group, std::size_t from = 0) const {
        std::size_t n = 0;
        for (std::size_t i = from; i < samples.size(); ++i) {
            n += samples[i].group == group && samples[i].systemId == 1 && samples[i].linkId == link ? 1 : 0;
        }
        return n;
    }

    // The interval the vehicle was last asked for for `message`, if it was asked.
    std::optional<float> askedInterval(std::uint32_t message) {
        std::optional<float> interval;
        for (const auto& c : rig.receivedCommands()) {
            if (c.command == mav::MavCmd::SET_MESSAGE_INTERVAL && c.param[0] == static_cast<float>(message)) {
                interval = c.param[1];
            }
        }
        return interval;
    }

    LoopbackRig rig{GetParam()};
    TuningTelemetryFfiDataSource tuning{rig.session()};
    int link = 0;
    std::vector<ControllerStateModel> samples;
    std::vector<QString> errors;
    Subscription feed;
};

TEST_P(ControlStateEndToEnd, AttitudeThenPositionStreamsBringTheirGroups) {
    ASSERT_TRUE(waitUntil([&] { return !rig.telemetry.empty(); }, 5s));
    tuning.selectStream(link, ControllerStream::attitude, 1);
    ASSERT_TRUE(waitUntil([&] { return count(ControllerGroup::attitudeSetpoint) >= 20; }, 5s))
        << count(ControllerGroup::attitudeSetpoint);
    EXPECT_GE(count(ControllerGroup::attitude), 20u);
    const ControllerStateModel& setpoint = *std::find_if(samples.rbegin(), samples.rend(), [](const auto& s) {
        return s.group == ControllerGroup::attitudeSetpoint;
    });
    EXPECT_TRUE(setpoint.attitudeSetpoint[0].has_value());  // roll from the quaternion
    EXPECT_TRUE(setpoint.attitude[0].has_value());          // the latest attitude rides along
    EXPECT_GT(setpoint.timeUs, 0);
    EXPECT_EQ(askedInterval(mav::AttitudeTarget::kId), 20000.0f);

    const std::size_t mark = samples.size();
    tuning.selectStream(link, ControllerStream::position, 1);
    ASSERT_TRUE(waitUntil([&] { return count(ControllerGroup::localSetpoint, mark) >= 10; }, 5s));
    EXPECT_GE(count(ControllerGroup::localPosition, mark), 10u);
    const ControllerStateModel& local = samples.back();
    EXPECT_TRUE(local.localPosition[2].has_value());
    EXPECT_TRUE(local.localSetpoint[2].has_value());
    EXPECT_EQ(askedInterval(mav::PositionTargetLocalNed::kId), 50000.0f);
    EXPECT_EQ(askedInterval(mav::AttitudeTarget::kId), 0.0f);  // back to its own rate

    tuning.selectStream(link, ControllerStream::defaultRate, 1);
    ASSERT_TRUE(waitUntil([&] { return askedInterval(mav::PositionTargetLocalNed::kId) == 0.0f; }, 5s));
    // Back at its own rates the vehicle still sends its attitude (ArduPilot: its stream's rate).
    const std::size_t back = samples.size();
    EXPECT_TRUE(waitUntil([&] { return count(ControllerGroup::attitude, back) >= 3; }, 5s));
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();

    // The last listener gone, the core stops delivering.
    feed.cancel();
    EXPECT_FALSE(rig.session()->controlStateBridge().isStarted());
}

INSTANTIATE_TEST_SUITE_P(Autopilots, ControlStateEndToEnd,
                         ::testing::Values(sim::Autopilot::px4, sim::Autopilot::ardupilot),
                         [](const auto& info) {
                             return info.param == sim::Autopilot::px4 ? "Px4" : "ArduPilot";
                         });

}  // namespace
}  // namespace kestrix::e2e
