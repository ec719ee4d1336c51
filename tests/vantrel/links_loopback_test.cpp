// Links end to end: the core's C interface against simulated PX4 and ArduPilot vehicles over
// UDP, TCP and pseudo-terminals on this machine.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cmath>
#include <set>
#include <string>
#include <thread>

#include "core_harness.h"
#include "loopback_vehicles.h"
#include "mavlink/mavlink.h"
#include "simvehicle/simulator.h"
#include "vantrel_testing.h"

namespace vantrel::test {
namespace {

namespace mav = kestrix::mavlink;
using kestrix::sim::Autopilot;
using kestrix::sim::LinkConfig;
using kestrix::sim::Simulator;
using kestrix::sim::SimulatorOptions;
using kestrix::sim::VehicleConfig;
using kestrix::sim::VehicleSnapshot;

std::string nameOf(const KestrixFlightModeInfo& info) { return std::string(info.name); }

// The fixture holds no state. Its parameter picks the autopilot, and the test body builds its own
// core, port and simulator, so the PX4 and ArduPilot runs share nothing.
class UdpLink : public ::testing::TestWithParam<Autopilot> {};

// The order matters: the core listens first, then the simulator starts, then each kind of delivery
// is waited for before it is read, and the vehicle is stopped last. The checks after the stop look
// back over everything delivered during the run.
TEST_P(UdpLink, ConnectsCarriesTelemetryAndReportsTheVehicleGone) {
    CoreHarness core;
    const std::uint16_t port = kestrix::sim::free_udp_port();
    // Taken before the link is opened, so the 2.5 s limit below covers opening, the first status,
    // starting the simulator and the first heartbeat. The wait for the connection starts its own
    // 2.5 s later and would allow more.
    const auto opened = std::chrono::steady_clock::now();
    const std::uint8_t link = core.connectUdp(port);
    ASSERT_TRUE(core.waitForLink(link, false, 1s));  // the first status: not connected yet

    Simulator sim(SimulatorOptions{.speedup = kSpeedup});
    sim.add_vehicle(vehicle(GetParam()), udpTo(port));
    sim.start();
    ASSERT_TRUE(core.waitForLink(link, true, 2500ms));
    EXPECT_LT(std::chrono::steady_clock::now() - opened, 2500ms);

    // The mode of the first heartbeat, by the autopilot's name.
    ASSERT_TRUE(core.waitFor([](const Deliveries& d) { return !d.modes.empty(); }));
    const KestrixFlightModeInfo mode = core.snapshot().modes.front();
    // Taken once and compared with telemetry that arrives afterwards. That works because this test
    // sends the vehicle no command, so it stays disarmed on the ground at home; the battery
    // voltage gets a wider tolerance of 0.2 V.
    const VehicleSnapshot truth = sim.with_vehicle(0, [](kestrix::sim::Vehicle& v) { return v.snapshot(); });
    EXPECT_EQ(nameOf(mode), truth.mode_name);
    EXPECT_EQ(mode.autopilot, GetParam() == Autopilot::px4 ? KESTRIX_AUTOPILOT_PX4 : KESTRIX_AUTOPILOT_ARDUPILOT);
    EXPECT_EQ(mode.vehicle.link, link);
    EXPECT_EQ(mode.vehicle.system, 1);
    EXPECT_EQ(mode.vehicle.component, 1);

    // Position, attitude, battery and home, also from ArduPilot, which streams only when asked.
    constexpr std::uint64_t kWanted = KESTRIX_STATE_POSITION | KESTRIX_STATE_ATTITUDE | KESTRIX_STATE_BATTERY |
                                      KESTRIX_STATE_GPS | KESTRIX_STATE_HOME;
    // All five bits must be set in one and the same record, since the fields checked below are
    // read from it together. A record with only position and attitude gives a non-zero result but
    // not kWanted, and is passed over.
    const auto state =
        core.telemetryWhere(1, [&](const KestrixVehicleState& s) { return (s.valid_mask & kWanted) == kWanted; });
    ASSERT_TRUE(state.has_value());
    // A millionth of a degree of latitude is about 0.11 m on the ground. MAVLink carries position
    // in steps of 1e-7 degrees, so rounding on the way stays well inside this tolerance.
    EXPECT_NEAR(state->latitude_deg, truth.position.lat, 1e-6);
    EXPECT_NEAR(state->longitude_deg, truth.position.lon, 1e-6);
    EXPECT_NEAR(state->altitude_m, 0.0, 0.01);  // on the ground at home
    // Unlike altitude_m, which is 0 on the ground at home, this one is compared with the altitude
    // of the home point itself. Mixing up the two references would fail one of the two lines
    // unless home lay at zero.
    EXPECT_NEAR(state->home_altitude_m, truth.home.alt, 0.01);
    EXPECT_NEAR(state->battery.voltage_v, truth.battery_voltage, 0.2);
    EXPECT_GE(state->battery.remaining_pct, 90);
    EXPECT_EQ(state->gps.satellites, 14);
    EXPECT_EQ(state->armed, 0);
    EXPECT_EQ(state->flight_mode,
              GetParam() == Autopilot::px4 ? KESTRIX_FLIGHT_MODE_AUTO_LOITER : KESTRIX_FLIGHT_MODE_STABILIZED);
    // RC channels are delivered in a list of their own, so the state record found above does not
    // promise that one has come. The wait also makes back() valid. Indexes count from 0: raw[0] is
    // channel 1, raw[17] channel 18.
    ASSERT_TRUE(core.waitFor([](const Deliveries& d) { return !d.rc.empty(); }));
    const KestrixRcChannels rc = core.snapshot().rc.back();
    EXPECT_EQ(rc.raw[0], 1500);
    EXPECT_EQ(rc.raw[17], 0);  // unused

    // The round trip of the time sync.
    ASSERT_TRUE(core.waitFor([&](const Deliveries& d) {
        // 0xFFFFFFFF stands for a latency not measured yet. Any status so far may satisfy this,
        // not just the newest, and the link id is checked along with the value.
        return std::any_of(d.links.begin(), d.links.end(),
                           [&](const KestrixLinkStatus& s) { return s.link_id == link && s.latency_ms != 0xFFFFFFFFu; });
    }));

    // Our heartbeat reaches the vehicle too, within one heartbeat period of the peer becoming known (the
    // time sync can finish before that).
    const auto heartbeatsSeen = [&] {
        return sim.with_vehicle(0, [](kestrix::sim::Vehicle& v) { return v.received_count(mav::Heartbeat::kId); });
    };
    // This count lives in the simulated vehicle and not among the core's deliveries, which is what
    // waitFor looks at, so it is polled by hand every 20 ms.
    const auto heartbeatDeadline = std::chrono::steady_clock::now() + 2500ms;
    while (heartbeatsSeen() == 0 && std::chrono::steady_clock::now() < heartbeatDeadline) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_GE(heartbeatsSeen(), 1u);

    // The vehicle stops: the link goes down and the telemetry stops.
    vantrel::testing::setHeartbeatWindow(core.handle(), 500ms);
    sim.stop();
    // With the window cut to 500 ms, the loss of the link is due about half a second after the
    // last heartbeat, which leaves ample room within the 2 s.
    ASSERT_TRUE(core.waitForLink(link, false, 2s));
    // Copied only once the link is reported down, because records delivered before that moment are
    // legitimate. The same copy serves the checks on time stamps and drop counts below.
    const Deliveries before = core.snapshot();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(core.snapshot().telemetry.size(), before.telemetry.size());

    // Every record had a time stamp of its own, rising.
    for (std::size_t i = 1; i < before.telemetry.size(); ++i) {
        // Strictly greater: two records with the same stamp fail as well. Starting at 1 keeps i -
        // 1 in range, and with fewer than two records the loop does not run.
        EXPECT_GT(before.telemetry[i].time_us, before.telemetry[i - 1].time_us);
    }
    // The status kept the link's loss and drop counts (none on loopback).
    const KestrixLinkStatus last = before.links.back();
    EXPECT_EQ(last.dropped_packets, 0u);
}

// The last argument names each run after its autopilot instead of a number. GoogleTest accepts
// only letters, digits and underscores there, and the names must differ, so a new autopilot's
// to_string has to fit that.
INSTANTIATE_TEST_SUITE_P(Autopilots, UdpLink, ::testing::Values(Autopilot::px4, Autopilot::ardupilot),
                         [](const auto& info) { return std::string(kestrix::sim::to_string(info.param)); });

TEST(UdpLink, AnArduPilotThatIgnoresStreamRequestsIsAskedMessageByMessage) {
    CoreHarness core;
    const std::uint16_t port = kestrix::sim::free_udp_port();
    const std::uint8_t link = core.connectUdp(port);
    Simulator sim(SimulatorOptions{.speedup = kSpeedup});
    VehicleConfig config = vehicle(Autopilot::ardupilot);
    config.ignores_stream_requests = true;
    sim.add_vehicle(config, udpTo(port));
    sim.start();
    ASSERT_TRUE(core.waitForLink(link, true, 2500ms));

    // The data streams are asked for twice, three seconds apart, then each message on its own.
    constexpr std::uint64_t kWanted = KESTRIX_STATE_POSITION | KESTRIX_STATE_ATTITUDE | KESTRIX_STATE_BATTERY |
                                      KESTRIX_STATE_GPS | KESTRIX_STATE_GROUND_SPEED | KESTRIX_STATE_RC;
    // The longer limit of 10 s is needed because the core turns to single messages only after two
    // stream requests three seconds apart have brought nothing.
    const auto state = core.telemetryWhere(
        1, [&](const KestrixVehicleState& s) { return (s.valid_mask & kWanted) == kWanted; }, 10s);
    ASSERT_TRUE(state.has_value());
    // A set, because the same message may be asked for more than once. Command parameters travel
    // as floats; message ids this small are whole numbers a float holds exactly, so comparing them
    // for equality is sound.
    std::set<float> asked;
    for (const auto& command : sim.with_vehicle(0, [](kestrix::sim::Vehicle& v) { return v.received_commands(); })) {
        if (command.command == mav::MavCmd::SET_MESSAGE_INTERVAL) {
            asked.insert(command.param[0]);
        }
    }
    // Equality of the sets works both ways: a message never asked for fails the test, and so does
    // a request for one that is not listed.
    EXPECT_EQ(asked, (std::set<float>{mav::SysStatus::kId, mav::GpsRawInt::kId, mav::Attitude::kId,
                                      mav::GlobalPositionInt::kId, mav::RcChannels::kId, mav::VfrHud::kId}));
}

TEST(UdpLinkHealth, ReportsTheLossOfALossyLink) {
    CoreHarness core;
    const std::uint16_t port = kestrix::sim::free_udp_port();
    const std::uint8_t link = core.connectUdp(port);
    Simulator sim(SimulatorOptions{.speedup = kSpeedup});
    sim.add_vehicle(vehicle(Autopilot::px4), udpTo(port), kestrix::sim::FaultSettings{.loss_percent = 20});
    sim.start();
    ASSERT_TRUE(core.waitForLink(link, true, 2500ms));
    // Statuses are counted from the moment of connection, since a rate worked out from the first
    // few frames could be far from 20 %.
    const auto connected = core.snapshot().links.size();
    // Two periodic statuses later the window holds plenty of frames.
    ASSERT_TRUE(core.waitFor([&](const Deliveries& d) { return d.links.size() >= connected + 2; }));
    const KestrixLinkStatus status = core.snapshot().links.back();
    // The loss is random, so the rate scatters: over 400 frames the standard deviation is sqrt(0.2
    // * 0.8 / 400) = 0.02, and the band of 0.15 to 0.25 is 2.5 times that on either side. Fewer
    // frames would make the check unsteady.
    EXPECT_NEAR(status.loss_rate, 0.2, 0.05);
    // At 20 % loss, 21 dropped packets correspond to roughly 105 frames sent, so this also
    // confirms that the link carried real traffic.
    EXPECT_GT(status.dropped_packets, 20u);
}

TEST(UdpLinkPeers, AVehicleStaysWithThePeerItWasFirstHeardFrom) {
    CoreHarness core;
    const std::uint16_t port = kestrix::sim::free_udp_port();
    core.connectUdp(port);
    Simulator first(SimulatorOptions{.speedup = kSpeedup});
    first.add_vehicle(vehicle(Autopilot::px4, 1), udpTo(port));
    first.start();
    // The first vehicle must have been heard before the second simulator starts. Otherwise either
    // sender could be the first to claim system 1, and the result would depend on timing.
    ASSERT_TRUE(core.telemetryWhere(1, [](const auto& s) { return (s.valid_mask & KESTRIX_STATE_POSITION) != 0; }));

    // Another sender claims system 1 from another port, somewhere else; a vehicle with a system
    // id of its own on the same link is welcome.
    ::testing::internal::CaptureStderr();
    Simulator impostor(SimulatorOptions{.speedup = kSpeedup});
    VehicleConfig elsewhere = vehicle(Autopilot::px4, 1);
    // A home far from the first vehicle's makes a mix-up visible: latitude 10 against the expected
    // 24 is 14 degrees off, where the check below allows a thousandth of a degree.
    elsewhere.home = {10.0, 20.0, 5.0};
    impostor.add_vehicle(elsewhere, udpTo(port));
    VehicleConfig second = vehicle(Autopilot::ardupilot, 2);
    impostor.add_vehicle(second, udpTo(port));
    impostor.start();
    // System 2 comes from the same simulator as the false system 1, so its position shows that
    // this simulator is up and being received. The extra 300 ms gives the false one time to send
    // repeatedly, which the check for a single warning needs.
    ASSERT_TRUE(core.telemetryWhere(2, [](const auto& s) { return (s.valid_mask & KESTRIX_STATE_POSITION) != 0; }));
    std::this_thread::sleep_for(300ms);
    impostor.stop();
    const std::string log = ::testing::internal::GetCapturedStderr();

    for (const KestrixVehicleState& s : core.snapshot().telemetry) {
        // Latitude counts only when the position bit is set; records without it are skipped.
        // System 2 is skipped too, as its position is not in question here.
        if (s.vehicle.system == 1 && (s.valid_mask & KESTRIX_STATE_POSITION) != 0) {
            EXPECT_NEAR(s.latitude_deg, 24.0, 1e-3);
        }
    }
    // The text stops at the colon because the sender's port number is not known to the test.
    const std::string warning = "ignoring system 1 from 127.0.0.1:";
    const auto at = log.find(warning);
    EXPECT_NE(at, std::string::npos) << log;
    // If the warning is missing, at is npos and at + 1 wraps to 0. The search then covers the
    // whole log again and finds nothing, so only the check above fails.
    EXPECT_EQ(log.find(warning, at + 1), std::string::npos) << "reported more than once:\n" << log;
}

TEST(TcpLink, ReconnectsAfterTheSimulatorRestarts) {
    CoreHarness core;
    LinkConfig server;
    server.kind = LinkConfig::Kind::tcp_server;
    // Port 0 lets the system choose a free port. The server already has it once the vehicle is
    // added, so local_port can be read before start.
    server.port = 0;
    auto sim = std::make_unique<Simulator>(SimulatorOptions{.speedup = kSpeedup});
    sim->add_vehicle(vehicle(Autopilot::ardupilot), server);
    const std::uint16_t port = sim->local_port(0);
    sim->start();

    std::uint8_t link = 0;
    ASSERT_EQ(core.connect(KESTRIX_LINK_TCP, "localhost", port, 0, &link), KESTRIX_OK) << core.lastError();
    ASSERT_TRUE(core.waitForLink(link, true, 3s));

    sim.reset();  // the server and its connection close
    ASSERT_TRUE(core.waitForLink(link, false, 2s));

    // The new server must use the old port: the core is not told to connect again and keeps trying
    // the address it was first given, under the same link id.
    server.port = port;
    sim = std::make_unique<Simulator>(SimulatorOptions{.speedup = kSpeedup});
    sim->add_vehicle(vehicle(Autopilot::ardupilot), server);
    sim->start();
    ASSERT_TRUE(core.waitForLink(link, true, 4s));
    // Counted after the reconnection, so at least six records must come over the new connection.
    // Those from before the restart do not help.
    const std::size_t seen = core.snapshot().telemetry.size();
    EXPECT_TRUE(core.waitFor([&](const Deliveries& d) { return d.telemetry.size() > seen + 5; }));
}

TEST(TcpLink, ConnectingToNobodyReturnsAtOnce) {
    CoreHarness core;
    std::uint8_t link = 0;
    const auto before = std::chrono::steady_clock::now();
    // TEST-NET-1: packets there go nowhere, so only the core's own time-out ends the attempt.
    ASSERT_EQ(core.connect(KESTRIX_LINK_TCP, "192.0.2.1", 5760, 0, &link), KESTRIX_OK);
    // KESTRIX_OK means here that the link was taken on, not that it is connected; that is told
    // later by the statuses. A call that waited for the TCP handshake would overrun these 100 ms.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);
    EXPECT_TRUE(core.waitForLink(link, false, 1s));
    EXPECT_EQ(kestrix_link_disconnect(core.handle(), link), KESTRIX_OK);
}

class SerialLink : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(SerialLink, WorksOverAPseudoTerminal) {
    CoreHarness core;
    LinkConfig pty;
    pty.kind = LinkConfig::Kind::pty;
    Simulator sim(SimulatorOptions{.speedup = kSpeedup});
    sim.add_vehicle(vehicle(Autopilot::px4), pty);
    const std::string device = sim.device_path(0);
    std::uint8_t link = 0;
    ASSERT_EQ(core.connect(KESTRIX_LINK_SERIAL, device, 0, GetParam(), &link), KESTRIX_OK) << core.lastError();

    // The port runs at the rate asked for.
    const int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios settings{};
    // Line settings belong to the terminal and not to a descriptor, so this second descriptor
    // reads the speed the core set through its own.
    ASSERT_EQ(::tcgetattr(fd, &settings), 0);
    ::close(fd);
    // Anything but 57600 is expected to be B115200, so a further rate in the list of parameters
    // needs a case here as well.
    EXPECT_EQ(::cfgetospeed(&settings), GetParam() == 57600 ? B57600 : B115200);

    // A second link on the same port is refused: it is in use.
    std::uint8_t again = 0;
    EXPECT_EQ(core.connect(KESTRIX_LINK_SERIAL, device, 0, GetParam(), &again), KESTRIX_ERR_BUSY);
    EXPECT_NE(core.lastError().find("in use"), std::string::npos) << core.lastError();

    // Started only now, so the connection that follows also shows that the first link outlived the
    // refused attempt on its port.
    sim.start();
    ASSERT_TRUE(core.waitForLink(link, true, 2500ms));
    ASSERT_TRUE(core.telemetryWhere(1, [](const auto& s) { return (s.valid_mask & KESTRIX_STATE_POSITION) != 0; }));
    // Telemetry proves only the direction towards the core. Arming needs bytes to reach the
    // vehicle and its answer to come back.
    ASSERT_EQ(core.command(KestrixVehicleId{link, 1, 0, 0}, 1, KESTRIX_COMMAND_ARM), KESTRIX_OK) << core.lastError();
    const auto ack = core.finalAck(1);
    ASSERT_TRUE(ack.has_value());
    EXPECT_EQ(ack->result, KESTRIX_RESULT_ACCEPTED);
    EXPECT_EQ(kestrix_link_disconnect(core.handle(), link), KESTRIX_OK);
}

INSTANTIATE_TEST_SUITE_P(Rates, SerialLink, ::testing::Values(57600u, 115200u));

// A pseudo-terminal pair the test plays the far end of.
struct PtyPair {
    int master = -1;
    std::string device;
    // The far side can be opened only after grantpt and unlockpt, so both come before its name is
    // stored for the core to use.
    PtyPair() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master);
        ::unlockpt(master);
        char name[128] = {};
        ::ptsname_r(master, name, sizeof name);
        device = name;
        // A new terminal starts with echo and line editing on. What the test writes could then
        // come back to its own read and look like traffic from the core, and some byte values
        // would be altered on the way.
        termios raw{};
        ::tcgetattr(master, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(master, TCSANOW, &raw);
    }
    ~PtyPair() { ::close(master); }

    // Frames that arrive within `wait`.
    std::vector<std::uint32_t> read(std::chrono::milliseconds wait) {
        // Reading goes on for the whole wait even after frames have come, so an empty result means
        // that no complete frame arrived in all that time. Bytes that form no frame add nothing to
        // the list.
        std::vector<std::uint32_t> ids;
        const auto end = std::chrono::steady_clock::now() + wait;
        std::uint8_t buffer[1024];
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{master, POLLIN, 0};
            // The short time-out brings the loop back to check the deadline, so a call may overrun
            // its wait by about 20 ms. A time-out (0) and an error (-1) are treated alike: try
            // again.
            if (::poll(&p, 1, 20) <= 0) {
                continue;
            }
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) {
                parser.feed(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n)),
                            [&](const mav::Frame& f) { ids.push_back(f.msgid); });
            }
        }
        return ids;
    }

    // A member rather than a local of read, so that a frame cut off at the end of one call can be
    // completed by the next.
    mav::Parser parser;
};

TEST(SerialProbe, StaysSilentOnAPortUntilAnAutopilotIsHeard) {
    CoreHarness core(100ms, 200ms);  // heartbeats every 200 ms
    PtyPair pty;
    std::uint8_t link = 0;
    ASSERT_EQ(core.connect(KESTRIX_LINK_SERIAL, pty.device, 0, 57600, &link), KESTRIX_OK) << core.lastError();
    EXPECT_TRUE(pty.read(500ms).empty());  // more than two heartbeat periods: not a word

    // A ground station on the other end is no autopilot either.
    mav::FrameEncoder other(200, 190);
    mav::Heartbeat gcs;
    gcs.type = mav::MavType::GCS;
    gcs.autopilot = mav::MavAutopilot::INVALID;
    auto bytes = other.encode(gcs);
    // A short write would leave half a frame on the line, and the silence checked next would say
    // nothing about how a ground station's heartbeat is treated.
    ASSERT_EQ(::write(pty.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    EXPECT_TRUE(pty.read(500ms).empty());

    mav::FrameEncoder autopilot(1, 1);
    mav::Heartbeat heartbeat;
    heartbeat.type = mav::MavType::QUADROTOR;
    heartbeat.autopilot = mav::MavAutopilot::PX4;
    bytes = autopilot.encode(heartbeat);
    ASSERT_EQ(::write(pty.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    const auto heard = pty.read(500ms);
    // Searched for among all the ids, as the core may send other messages too once it has heard an
    // autopilot.
    EXPECT_NE(std::find(heard.begin(), heard.end(), mav::Heartbeat::kId), heard.end());
    EXPECT_TRUE(core.waitForLink(link, true, 1s));
}

TEST(Links, RefuseWhatTheyCannotOpenWithClearTexts) {
    CoreHarness core;
    const int taken = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in address is still 0, so the system picks a free one, and getsockname reads back
    // which. The socket stays open until the table has been worked through; closing it earlier
    // would free the port and spoil the case of the port in use.
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length);
    const std::uint16_t busyPort = ntohs(address.sin_port);

    struct Case {
        const char* what;
        std::int32_t type;
        std::string address;
        std::uint16_t port;
        std::uint32_t baud;
        std::int32_t status;
        std::string text;
    };
    // The status tells the kinds of refusal apart: INVALID_ARGUMENT for a request that is wrong in
    // itself, including a path that exists but is no serial port, BUSY for something already in
    // use, and NOT_CONNECTED for a device or local address that is not there.
    const Case cases[] = {
        {"empty address", KESTRIX_LINK_UDP, "", 14550, 0, KESTRIX_ERR_INVALID_ARGUMENT, "link address must not be empty"},
        {"UDP port 0", KESTRIX_LINK_UDP, "0.0.0.0", 0, 0, KESTRIX_ERR_INVALID_ARGUMENT,
         "UDP/TCP links need a port in 1..65535, got 0"},
        {"TCP port 0", KESTRIX_LINK_TCP, "localhost", 0, 0, KESTRIX_ERR_INVALID_ARGUMENT,
         "UDP/TCP links need a port in 1..65535, got 0"},
        {"serial without baud", KESTRIX_LINK_SERIAL, "/dev/ttyUSB0", 0, 0, KESTRIX_ERR_INVALID_ARGUMENT,
         "serial links need a positive baud rate"},
        {"type 3", 3, "x", 1, 0, KESTRIX_ERR_INVALID_ARGUMENT, "link type must be 0 (serial), 1 (UDP) or 2 (TCP), got 3"},
        {"UDP port in use", KESTRIX_LINK_UDP, "127.0.0.1", busyPort, 0, KESTRIX_ERR_BUSY,
         "cannot listen on UDP 127.0.0.1:" + std::to_string(busyPort) + ": Address already in use"},
        {"UDP on an address of another machine", KESTRIX_LINK_UDP, "192.0.2.1", 14550, 0, KESTRIX_ERR_NOT_CONNECTED,
         "cannot listen on UDP 192.0.2.1:14550: Cannot assign requested address"},
        {"missing serial port", KESTRIX_LINK_SERIAL, "/dev/ttyKESTRIX404", 0, 57600, KESTRIX_ERR_NOT_CONNECTED,
         "cannot open serial port /dev/ttyKESTRIX404: No such file or directory"},
        {"a device that is no serial port", KESTRIX_LINK_SERIAL, "/dev/null", 0, 57600, KESTRIX_ERR_INVALID_ARGUMENT,
         "cannot open serial port /dev/null: not a serial port"},
        {"a file", KESTRIX_LINK_SERIAL, "/etc/hostname", 0, 57600, KESTRIX_ERR_INVALID_ARGUMENT,
         "cannot open serial port /etc/hostname: not a serial port"},
    };
    for (const Case& c : cases) {
        std::uint8_t link = 99;
        EXPECT_EQ(core.connect(c.type, c.address, c.port, c.baud, &link), c.status) << c.what;
        // Read straight after the failed call, before another one can replace the text. The whole
        // text is compared, so changing the wording in the core means changing this table.
        EXPECT_EQ(core.lastError(), c.text) << c.what;
    }
    ::close(taken);

    KestrixLinkConfig unterminated{};
    unterminated.type = KESTRIX_LINK_UDP;
    // Filling the array to its last byte leaves no room for a terminating NUL. Type and port are
    // valid, so the address alone can be the reason for the refusal.
    std::memset(unterminated.address, 'a', sizeof unterminated.address);
    unterminated.port = 14550;
    std::uint8_t link = 0;
    EXPECT_EQ(kestrix_link_connect(core.handle(), &unterminated, &link), KESTRIX_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(core.lastError(), "link address is not NUL-terminated");
}

TEST(Links, IdsAreNotHandedOutAgainAtOnce) {
    CoreHarness core;
    const std::uint8_t first = core.connectUdp(kestrix::sim::free_udp_port());
    EXPECT_EQ(kestrix_link_disconnect(core.handle(), first), KESTRIX_OK);
    EXPECT_EQ(kestrix_link_disconnect(core.handle(), first), KESTRIX_ERR_INVALID_ARGUMENT);
    // to_string prints the number: for id 1 the text ends in "1". Streaming a uint8_t would print
    // a character instead.
    EXPECT_EQ(core.lastError(), "unknown link id " + std::to_string(first));
    const std::uint8_t second = core.connectUdp(kestrix::sim::free_udp_port());
    const std::uint8_t third = core.connectUdp(kestrix::sim::free_udp_port());
    // The first id is free again by now, so simply handing out the lowest free one would return it
    // here. A caller still holding the old id would then be acting on a different link.
    EXPECT_NE(second, first);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    // IPv6 listens too.
    std::uint8_t v6 = 0;
    ASSERT_EQ(core.connect(KESTRIX_LINK_UDP, "::1", kestrix::sim::free_udp_port(), 0, &v6), KESTRIX_OK) << core.lastError();
    EXPECT_EQ(kestrix_link_disconnect(core.handle(), v6), KESTRIX_OK);
}

}  // namespace
}  // namespace vantrel::test
