// The simulator as a ground station meets it: over UDP on loopback, with 5 % of the frames lost
// in each direction, a full parameter list and a 500-item mission come through complete.
#include <gtest/gtest.h>

#include <cmath>

#include "gcs_client.h"
#include "simvehicle/simulator.h"

namespace kestrix::sim {
namespace {

using namespace mavlink;
using testing::GcsClient;

std::vector<MissionItemInt> survey(std::size_t n, const GeoPoint& home) {
  std::vector<MissionItemInt> items;
  for (std::size_t i = 0; i < n; ++i) {
    MissionItemInt item;
    item.command = i == 0 ? MavCmd::NAV_TAKEOFF : MavCmd::NAV_WAYPOINT;
    item.frame = MavFrame::GLOBAL_RELATIVE_ALT_INT;
    item.x = static_cast<std::int32_t>(std::lround((home.lat + 0.0001 * static_cast<double>(i % 25)) * 1e7));
    item.y = static_cast<std::int32_t>(std::lround((home.lon + 0.0001 * static_cast<double>(i / 25)) * 1e7));
    item.z = 30.0f + static_cast<float>(i % 7);
    item.param1 = static_cast<float>(i % 3);
    item.autocontinue = 1;
    items.push_back(item);
  }
  return items;
}

class LossyLoopback : public ::testing::TestWithParam<Autopilot> {
 protected:
  void SetUp() override {
    SimulatorOptions options;
    options.speedup = 300;  // the vehicle's 1.5 s item time-out passes in 5 ms
    options.tick = std::chrono::milliseconds(2);
    simulator_ = std::make_unique<Simulator>(options);
    VehicleConfig config;
    config.autopilot = GetParam();
    config.param_stream_rate = 30;  // per simulated second: 9000 a real second here
    FaultSettings faults;
    faults.loss_percent = 5;
    LinkConfig link;
    link.kind = LinkConfig::Kind::udp_server;
    link.port = 0;
    simulator_->add_vehicle(config, link, faults);
    simulator_->start();
    client_ = std::make_unique<GcsClient>(simulator_->local_port(0));
    client_->retry_timeout = std::chrono::milliseconds(10);
  }

  std::unique_ptr<Simulator> simulator_;
  std::unique_ptr<GcsClient> client_;
};

TEST_P(LossyLoopback, FullParameterListArrives) {
  const ParamEncoding encoding = GetParam() == Autopilot::px4 ? ParamEncoding::bytewise : ParamEncoding::cast;
  const auto list = client_->download_params(encoding, std::chrono::seconds(20));
  ASSERT_TRUE(list);
  const ParamTable table = simulator_->with_vehicle(0, [](Vehicle& v) { return v.params(); });
  EXPECT_GE(table.size(), 1000u);
  EXPECT_EQ(list->count, table.size());
  ASSERT_EQ(list->values.size(), table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Param& p = table.at(i);
    // PX4 carries integers exactly in the float's bytes; a cast rounds large ones to float.
    const bool exact = GetParam() == Autopilot::px4 && p.type != MavParamType::REAL32;
    const double expected = exact ? p.value : static_cast<double>(static_cast<float>(p.value));
    EXPECT_EQ(list->values.at(p.name), expected) << p.name;
  }
  EXPECT_GT(list->re_requests, 0);  // the loss was real and recovered from
}

TEST_P(LossyLoopback, FiveHundredItemMissionRoundTrips) {
  const GeoPoint home = VehicleConfig{}.home;
  const auto items = survey(500, home);
  const auto upload = client_->upload_mission(items, std::chrono::seconds(20));
  ASSERT_TRUE(upload.ok);

  const auto download = client_->download_mission(std::chrono::seconds(20));
  ASSERT_TRUE(download.ok);
  EXPECT_GT(download.retries, 0);
  ASSERT_EQ(download.items.size(), items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    const MissionItemInt& got = download.items[i];
    EXPECT_EQ(got.seq, i);
    if (GetParam() == Autopilot::ardupilot && i == 0) {
      // ArduPilot reports its home as item 0, whatever was uploaded there.
      EXPECT_EQ(got.frame, MavFrame::GLOBAL);
      EXPECT_EQ(got.x, static_cast<std::int32_t>(std::lround(home.lat * 1e7)));
      EXPECT_FLOAT_EQ(got.z, static_cast<float>(home.alt));
      continue;
    }
    EXPECT_EQ(got.command, items[i].command);
    EXPECT_EQ(got.frame, items[i].frame);
    EXPECT_EQ(got.x, items[i].x);
    EXPECT_EQ(got.y, items[i].y);
    EXPECT_EQ(got.z, items[i].z);
    EXPECT_EQ(got.param1, items[i].param1);
  }
}

INSTANTIATE_TEST_SUITE_P(BothAutopilots, LossyLoopback, ::testing::Values(Autopilot::px4, Autopilot::ardupilot),
                         [](const auto& info) { return std::string(info.param == Autopilot::px4 ? "Px4" : "ArduPilot"); });

}  // namespace
}  // namespace kestrix::sim
