// What a real link carries besides a lone simulated vehicle: messages the codec does not know,
// strangers on other ports, floods of forged datagrams and radio fades. Over loopback UDP
// against simulated PX4 and ArduPilot vehicles that stream what real autopilots stream.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <random>
#include <thread>
#include <vector>

#include "core_harness.h"
#include "loopback_vehicles.h"
#include "mavlink/mavlink.h"
#include "simvehicle/simulator.h"
#include "vantrel_testing.h"

namespace vantrel::test {
namespace {

namespace mav = kestrix::mavlink;
using kestrix::sim::Autopilot;
using kestrix::sim::FaultSettings;
using kestrix::sim::LinkConfig;
using kestrix::sim::Simulator;
using kestrix::sim::SimulatorOptions;
using kestrix::sim::VehicleConfig;

VehicleConfig realistic(Autopilot autopilot, std::uint8_t sysid = 1) {
    VehicleConfig v = vehicle(autopilot, sysid);
    v.extra_streams = true;
    return v;
}

// A sender on a port of its own: frames and raw bytes to the core's UDP port.
class Stranger {
public:
    explicit Stranger(std::uint16_t to) : _fd(::socket(AF_INET, SOCK_DGRAM, 0)) {
        _to.sin_family = AF_INET;
        _to.sin_port = htons(to);
        _to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~Stranger() { ::close(_fd); }
    Stranger(const Stranger&) = delete;
    Stranger& operator=(const Stranger&) = delete;

    void sendBytes(std::span<const std::uint8_t> bytes) {
        ASSERT_EQ(::sendto(_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&_to), sizeof _to),
                  static_cast<ssize_t>(bytes.size()));
    }
    template <class M>
    void send(const M& message, std::uint8_t sysid, std::uint8_t seq) {
        mav::FrameBuffer buffer;
        sendBytes(std::span<const std::uint8_t>(buffer.data(), mav::encode_frame(message, sysid, 1, seq, buffer)));
    }

private:
    int _fd;
    sockaddr_in _to{};
};

mav::Heartbeat autopilotHeartbeat() {
    mav::Heartbeat hb;
    hb.type = mav::MavType::QUADROTOR;
    hb.autopilot = mav::MavAutopilot::PX4;
    return hb;
}

class LinkLoss : public ::testing::TestWithParam<Autopilot> {};

TEST_P(LinkLoss, MessagesTheCodecDoesNotKnowAndStrangersCountAsNoLoss) {
    CoreHarness core;
    const std::uint16_t port = kestrix::sim::free_udp_port();
    const std::uint8_t link = core.connectUdp(port);
    Simulator sim(SimulatorOptions{.speedup = kSpeedup});
    sim.add_vehicle(realistic(GetParam()), udpTo(port));
    sim.start();
    ASSERT_TRUE(core.telemetryWhere(1, [](const auto& s) { return (s.valid_mask & KESTRIX_STATE_ATTITUDE) != 0; }));

    // On another port a stranger claims the vehicle's system and talks for an unknown one,
    // numbering its frames at random.
    Stranger stranger(port);
    stranger.send(autopilotHeartbeat(), 1, 0);
    std::mt19937 rng(5);
    for (int i = 0; i < 100; ++i) {
        mav::Attitude attitude;
        stranger.send(attitude, i % 2 == 0 ? 1 : 99, static_cast<std::uint8_t>(rng()));
    }

    // Hundreds of the vehicle's frames, newer-dialect ones among them, over a lossless link.
    const std::uint64_t start = vantrel::testing::framesReceived(core.handle(), link);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (vantrel::testing::framesReceived(core.handle(), link) < start + 200 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_GE(vantrel::testing::framesReceived(core.handle(), link), start + 200);
    const std::size_t statuses = core.snapshot().links.size();
    ASSERT_TRUE(core.waitFor([&](const Deliveries& d) { return d.links.size() >= statuses + 1; }));
    const KestrixLinkStatus status = core.snapshot().links.back();
    EXPECT_EQ(status.connected, 1);
    EXPECT_EQ(status.loss_rate, 0.0f);
    EXPECT_EQ(status.dropped_packets, 0u);
}

INSTANTIATE_TEST_SUITE_P(Autopilots, LinkLoss, ::testing::Values(Autopilot::px4, Autopilot::ardupilot),
                         [](const auto& info) { return std::string(kestrix::sim::to_string(info.param)); });

TEST(UdpPeerTable, ForgedDatagramsFromManyPortsDoNotLockAVehicleOut) {
    CoreHarness core;
    const std::uint16_t port = kestrix::sim::free_udp_port();
    core.connectUdp(port);

    // 256 ports: noise, ground-station heartbeats and good frames of no autopilot. None of them
    // is a vehicle; none takes a place in the peer table.
    std::vector<std::unique_ptr<Stranger>> strangers;
    std::mt19937 rng(9);
    for (int i = 0; i < 256; ++i) {
        strangers.push_back(std::make_unique<Stranger>(port));
        Stranger& s = *strangers.back();
        switch (i % 3) {
            case 0: {
                std::vector<std::uint8_t> noise(64);
                for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
                noise[0] = mav::kStxV2;
                s.sendBytes(noise);
                break;
            }
            case 1: {
                mav::Heartbeat gcs;
                gcs.type = mav::MavType::GCS;
                gcs.autopilot = mav::MavAutopilot::INVALID;
                s.send(gcs, static_cast<std::uint8_t>(100 + i % 100), 0);
                break;
            }
            default:
                s.send(mav::Attitude{}, static_cast<std::uint8_t>(100 + i % 100), 0);
                break;
        }
    }
    Simulator sim(SimulatorOptions{.speedup = kSpeedup});
    sim.add_vehicle(realistic(Autopilot::px4), udpTo(port));
    sim.start();
    EXPECT_TRUE(core.telemetryWhere(1, [](const auto&) { return true; }, 2s));

    // 256 more ports, each with one forged autopilot heartbeat: they fill the table, but fall
    // silent, and a new vehicle takes the place of one of them.
    for (int i = 0; i < 256; ++i) {
        strangers.push_back(std::make_unique<Stranger>(port));
        strangers.back()->send(autopilotHeartbeat(), static_cast<std::uint8_t>(2 + i % 100), 0);
    }
    Simulator late(SimulatorOptions{.speedup = kSpeedup});
    late.add_vehicle(realistic(Autopilot::ardupilot, 200), udpTo(port));
    late.start();
    EXPECT_TRUE(core.telemetryWhere(200, [](const auto&) { return true; }, 6s));
    // The vehicle heard all along kept its place.
    const std::size_t seen = core.snapshot().telemetry.size();
    EXPECT_TRUE(core.waitFor([&](const Deliveries& d) {
        for (std::size_t i = seen; i < d.telemetry.size(); ++i) {
            if (d.telemetry[i].vehicle.system == 1) return true;
        }
        return false;
    }));
}

TEST(VehicleLiveness, ASilenceOfSecondsStopsTelemetryButKeepsTheVehicle) {
    CoreHarness core;
    const std::uint16_t port = kestrix::sim::free_udp_port();
    const std::uint8_t link = core.connectUdp(port);
    Simulator sim(SimulatorOptions{.speedup = kSpeedup});
    sim.add_vehicle(realistic(Autopilot::ardupilot), udpTo(port));
    sim.start();
    ASSERT_TRUE(core.telemetryWhere(1, [](const auto& s) { return (s.valid_mask & KESTRIX_STATE_POSITION) != 0; }));
    const KestrixVehicleId id{link, 1, 0, 0};
    ASSERT_EQ(kestrix_vehicle_info_request(core.handle(), &id), KESTRIX_OK) << core.lastError();
    KestrixVehicleInfo info{};
    const auto identified = [&] {
        for (int i = 0; i < 100; ++i) {
            if (kestrix_vehicle_info_get(core.handle(), &id, &info) == KESTRIX_OK && info.version_valid != 0) {
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    };
    ASSERT_TRUE(identified());

    // Five seconds of radio fade: the link goes down and telemetry stops at once...
    sim.set_faults(0, FaultSettings{.silent = true});
    const auto faded = std::chrono::steady_clock::now();
    ASSERT_TRUE(core.waitForLink(link, false, 4s));
    const std::size_t records = core.snapshot().telemetry.size();
    std::this_thread::sleep_until(faded + 5s);
    EXPECT_EQ(core.snapshot().telemetry.size(), records);

    // ...but the vehicle and what it told of itself are kept, and it carries on when heard again.
    info = KestrixVehicleInfo{};
    ASSERT_EQ(kestrix_vehicle_info_get(core.handle(), &id, &info), KESTRIX_OK) << core.lastError();
    EXPECT_EQ(info.version_valid, 1);
    sim.set_faults(0, FaultSettings{});
    ASSERT_TRUE(core.waitForLink(link, true, 3s));
    EXPECT_TRUE(core.waitFor([&](const Deliveries& d) { return d.telemetry.size() > records + 5; }));
}

}  // namespace
}  // namespace vantrel::test
