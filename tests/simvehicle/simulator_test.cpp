// The simulator's transports, several vehicles at once, the link faults and both ways of
// keeping time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

#include <asio/connect.hpp>
#include <asio/write.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ip/udp.hpp>
#include <map>

#include "mavlink/mavlink.h"
#include "simvehicle/simulator.h"

namespace kestrix::sim {
namespace {

using namespace mavlink;
using namespace std::chrono_literals;

// One parsed frame with its own copy of the bytes, so it stays valid after the parser callback
// returns. The sender is filled in only for IPv4 datagrams; frames read from TCP or a pseudo
// terminal keep a default endpoint.
struct Received {
  std::uint32_t msgid;
  std::uint8_t sysid;
  std::uint8_t seq;
  std::vector<std::uint8_t> bytes;
  asio::ip::udp::endpoint from;
};

// Reads and parses what arrives on `fd`: waits up to `wait` for the first bytes, then until the
// line has been quiet for a moment (or, when `whole`, for all of `wait`).
std::vector<Received> drain(int fd, std::chrono::milliseconds wait, Parser& parser, bool whole = false) {
  std::vector<Received> out;
  auto end = std::chrono::steady_clock::now() + wait;
  std::array<std::uint8_t, 65536> buf;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    // Each arrival moves the deadline to 30 ms from now, so `wait` bounds only the time to the
    // first bytes. With wait = 200 ms and data after 50 ms, the loop ends about 80 ms in if
    // nothing follows. With `whole` the deadline stays fixed.
    if (!whole) end = std::chrono::steady_clock::now() + 30ms;
    sockaddr_storage from{};
    socklen_t from_len = sizeof from;
    const ssize_t n = ::recvfrom(fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &from_len);
    // recvfrom works only on sockets. A pseudo terminal fails with ENOTSOCK, and the waiting bytes
    // are then taken with read, which knows no sender.
    if (n < 0 && errno == ENOTSOCK) {
      const ssize_t r = ::read(fd, buf.data(), buf.size());
      if (r <= 0) break;
      parser.feed(std::span<const std::uint8_t>(buf.data(), static_cast<std::size_t>(r)), [&](const Frame& f) {
        out.push_back({f.msgid, f.sysid, f.seq, {f.bytes.begin(), f.bytes.end()}, {}});
      });
      continue;
    }
    // Zero bytes on a TCP socket means that the peer has closed; poll would keep reporting it as
    // readable, so the loop has to end here.
    if (n <= 0) break;
    asio::ip::udp::endpoint endpoint;
    // The address family stays zero when the kernel gives no address, as on a TCP stream. Port and
    // address arrive in network order, while asio takes both in host order.
    if (from.ss_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(&from);
      endpoint = {asio::ip::address_v4(ntohl(in->sin_addr.s_addr)), ntohs(in->sin_port)};
    }
    parser.feed(std::span<const std::uint8_t>(buf.data(), static_cast<std::size_t>(n)), [&](const Frame& f) {
      out.push_back({f.msgid, f.sysid, f.seq, {f.bytes.begin(), f.bytes.end()}, endpoint});
    });
  }
  return out;
}

std::size_t count(const std::vector<Received>& frames, std::uint32_t msgid) {
  return static_cast<std::size_t>(std::count_if(frames.begin(), frames.end(), [&](const Received& r) { return r.msgid == msgid; }));
}

// Encodes a ground station's arm order (param1 = 1) for system `target`. The encoder is new in
// each call, so sequence numbers do not run on from one command to the next.
std::vector<std::uint8_t> arm_command(std::uint8_t target) {
  CommandLong c;
  c.command = MavCmd::COMPONENT_ARM_DISARM;
  c.param1 = 1;
  c.target_system = target;
  c.target_component = 1;
  FrameEncoder gcs(255, 190);
  const auto bytes = gcs.encode(c);
  return {bytes.begin(), bytes.end()};
}

// Options under which simulated time moves only through sim.advance(). The real-time waits in
// drain then cover socket delivery alone and do not age the vehicle.
SimulatorOptions manual() {
  SimulatorOptions o;
  o.manual_time = true;
  return o;
}

VehicleConfig vehicle(std::uint8_t sysid, Autopilot autopilot = Autopilot::px4) {
  VehicleConfig c;
  c.sysid = sysid;
  c.autopilot = autopilot;
  return c;
}

TEST(Simulator, UdpClientVehiclesReachTheGroundStationPort) {
  asio::io_context io;
  // Port 0 lets the system pick a free one. The socket must be bound before the link is set up,
  // because the vehicles are told this port.
  asio::ip::udp::socket gcs(io, asio::ip::udp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  LinkConfig link;
  link.kind = LinkConfig::Kind::udp_client;
  link.port = gcs.local_endpoint().port();
  Simulator sim(manual());
  sim.add_vehicle(vehicle(1), link);
  sim.add_vehicle(vehicle(2, Autopilot::ardupilot), link);
  sim.start();
  sim.advance(2s);
  Parser parser;
  const auto frames = drain(gcs.native_handle(), 200ms, parser);
  std::map<std::uint8_t, asio::ip::udp::endpoint> senders;
  for (const auto& f : frames) {
    if (f.msgid == Heartbeat::kId) senders[f.sysid] = f.from;
  }
  ASSERT_EQ(senders.size(), 2u);
  EXPECT_NE(senders[1], senders[2]);  // each vehicle on its own socket

  gcs.send_to(asio::buffer(arm_command(2)), senders[2]);
  sim.advance(100ms);
  const auto answers = drain(gcs.native_handle(), 200ms, parser);
  EXPECT_EQ(count(answers, CommandAck::kId), 1u);
  // with_vehicle takes the position in which a vehicle was added, not its system id: index 1 is
  // system 2, which got the command, and index 0 is system 1, which must stay disarmed.
  EXPECT_TRUE(sim.with_vehicle(1, [](Vehicle& v) { return v.snapshot().armed; }));
  EXPECT_FALSE(sim.with_vehicle(0, [](Vehicle& v) { return v.snapshot().armed; }));
}

TEST(Simulator, TcpServerServesOneClientAfterAnother) {
  LinkConfig link;
  link.kind = LinkConfig::Kind::tcp_server;
  link.port = 0;
  Simulator sim(manual());
  sim.add_vehicle(vehicle(1), link);
  sim.start();
  asio::io_context io;
  // The link asked for port 0, so the port really in use has to be read back from the simulator.
  // The argument is the vehicle's index.
  const asio::ip::tcp::endpoint server(asio::ip::make_address("127.0.0.1"), sim.local_port(0));
  // The client is destroyed at the end of each round, which closes its connection. The second
  // round therefore shows that the server takes a new client after losing one, and that a vehicle
  // armed in round one still acknowledges the command.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    asio::ip::tcp::socket client(io);
    client.connect(server);
    sim.advance(20ms);  // let the simulator accept it
    sim.advance(1500ms);
    // A new parser for each connection, so no half-read frame from the previous one mixes with
    // this stream.
    Parser parser;
    EXPECT_GE(count(drain(client.native_handle(), 200ms, parser), Heartbeat::kId), 1u);
    asio::write(client, asio::buffer(arm_command(1)));
    sim.advance(20ms);
    sim.advance(20ms);
    EXPECT_EQ(count(drain(client.native_handle(), 200ms, parser), CommandAck::kId), 1u);
  }
}

// A realistic ArduPilot closes the connection of its ground station when it reboots and takes
// the next one once it is back.
TEST(Simulator, ARebootingArduPilotClosesItsTcpConnection) {
  LinkConfig link;
  link.kind = LinkConfig::Kind::tcp_server;
  link.port = 0;
  Simulator sim(manual());
  VehicleConfig config = vehicle(1, Autopilot::ardupilot);
  config.realistic = true;
  sim.add_vehicle(config, link);
  sim.start();
  asio::io_context io;
  const asio::ip::tcp::endpoint server(asio::ip::make_address("127.0.0.1"), sim.local_port(0));
  asio::ip::tcp::socket client(io);
  client.connect(server);
  sim.advance(20ms);
  sim.advance(1000ms);
  Parser parser;
  // The result is dropped on purpose: this empties the socket, so the next drain sees only what
  // follows the reboot command.
  drain(client.native_handle(), 200ms, parser);
  CommandLong reboot;
  reboot.command = MavCmd::PREFLIGHT_REBOOT_SHUTDOWN;
  reboot.param1 = 1;
  reboot.target_system = 1;
  reboot.target_component = 1;
  FrameEncoder gcs(255, 190);
  const auto bytes = gcs.encode(reboot);
  asio::write(client, asio::buffer(bytes.data(), bytes.size()));
  // A short step, so that the acknowledgement is read while the connection is still open; the
  // longer step after it takes the vehicle down.
  sim.advance(20ms);
  EXPECT_EQ(count(drain(client.native_handle(), 200ms, parser), CommandAck::kId), 1u);
  sim.advance(300ms);
  // The vehicle hung up: the connection reads its end.
  pollfd p{client.native_handle(), POLLIN, 0};
  // End of stream also counts as readable for poll. The one-second limit keeps the blocking read
  // below from hanging the test if the vehicle never hangs up.
  ASSERT_EQ(::poll(&p, 1, 1000), 1);
  std::array<std::uint8_t, 256> buffer;
  // The loop below reads past leftover frames until an error is set. An orderly close gives eof; a
  // reset connection would give another error and fail the test.
  asio::error_code ec;
  while (!ec) client.read_some(asio::buffer(buffer), ec);
  EXPECT_EQ(ec, asio::error::eof);
  // Back after its boot: a new connection hears its boot heartbeats.
  asio::ip::tcp::socket again(io);
  again.connect(server);
  sim.advance(20ms);
  sim.advance(1500ms);
  Parser fresh;
  EXPECT_GE(count(drain(again.native_handle(), 200ms, fresh), Heartbeat::kId), 1u);
}

TEST(Simulator, PseudoTerminalActsAsASerialPort) {
  LinkConfig link;
  link.kind = LinkConfig::Kind::pty;
  Simulator sim(manual());
  sim.add_vehicle(vehicle(3, Autopilot::ardupilot), link);
  sim.start();
  const std::string path = sim.device_path(0);
  ASSERT_FALSE(path.empty());
  // O_NOCTTY keeps the device from becoming the controlling terminal of the test process.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0) << path;
  // Raw mode is needed for binary frames: by default a terminal echoes input, holds it back until
  // a line ends and translates bytes such as carriage return. The flush then discards what was
  // queued before the switch, so time is advanced only afterwards.
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  ::cfsetspeed(&t, B57600);
  ::tcsetattr(fd, TCSANOW, &t);
  ::tcflush(fd, TCIOFLUSH);
  sim.advance(1500ms);
  Parser parser;
  const auto frames = drain(fd, 200ms, parser);
  ASSERT_GE(count(frames, Heartbeat::kId), 1u);
  EXPECT_EQ(frames.front().sysid, 3);
  const auto arm = arm_command(3);
  ASSERT_EQ(::write(fd, arm.data(), arm.size()), static_cast<ssize_t>(arm.size()));
  sim.advance(20ms);
  sim.advance(20ms);
  EXPECT_EQ(count(drain(fd, 200ms, parser), CommandAck::kId), 1u);
  ::close(fd);
}

// A vehicle on a UDP server link and a ground station socket talking to it.
class Faults : public ::testing::Test {
 protected:
  // A UDP server link has no peer until a datagram arrives, so the ground station must speak
  // first. The command names system 7, so vehicle 1 stays disarmed, and the drain removes the
  // first replies before a test begins.
  void SetUp() override {
    LinkConfig link;
    link.kind = LinkConfig::Kind::udp_server;
    link.port = 0;
    sim_.add_vehicle(vehicle(1), link);
    sim_.start();
    gcs_.connect(asio::ip::udp::endpoint(asio::ip::make_address("127.0.0.1"), sim_.local_port(0)));
    gcs_.send(asio::buffer(arm_command(7)));  // introduces us; meant for another system
    sim_.advance(10ms);
    drain(gcs_.native_handle(), 50ms, parser_);
  }

  // Advances simulated time by `d` and returns what was sent meanwhile. The shared parser carries
  // its state from one call to the next.
  std::vector<Received> after(SimDuration d) {
    sim_.advance(d);
    return drain(gcs_.native_handle(), 100ms, parser_);
  }

  Simulator sim_{manual()};
  // Must be declared before gcs_, which is built from it and has to be destroyed first.
  asio::io_context io_;
  asio::ip::udp::socket gcs_{io_, asio::ip::udp::endpoint(asio::ip::udp::v4(), 0)};
  Parser parser_;
};

TEST_F(Faults, SilentVehicleNeitherSendsNorAnswers) {
  FaultSettings silent;
  silent.silent = true;
  sim_.set_faults(0, silent);
  // Sent while the fault is on. The vehicle is still disarmed after three seconds, and default
  // settings then bring its traffic back.
  gcs_.send(asio::buffer(arm_command(1)));
  EXPECT_TRUE(after(3s).empty());
  EXPECT_FALSE(sim_.with_vehicle(0, [](Vehicle& v) { return v.snapshot().armed; }));
  sim_.set_faults(0, {});
  EXPECT_FALSE(after(2s).empty());
}

TEST_F(Faults, LatencyDelaysEveryFrame) {
  FaultSettings slow;
  slow.latency = 500ms;
  sim_.set_faults(0, slow);
  gcs_.send(asio::buffer(arm_command(1)));
  // The ack leaves when the command arrives, so wait for the vehicle to have taken it.
  for (int i = 0; i < 100 && !sim_.with_vehicle(0, [](Vehicle& v) { return v.snapshot().armed; }); ++i) {
    // Commands are received in real time, without advance(), so simulated time stands still here.
    // The 500 ms latency thus counts from a known moment; the wait gives up after about 100 ms.
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(count(after(400ms), CommandAck::kId), 0u);
  // 400 ms and 200 ms add up to 600 ms, past the latency of 500 ms, so the acknowledgement falls
  // into this second step.
  EXPECT_EQ(count(after(200ms), CommandAck::kId), 1u);
}

TEST_F(Faults, DuplicatesRepeatAFrameAndReorderingSwapsNeighbours) {
  FaultSettings twice;
  twice.duplicate_percent = 100;
  sim_.set_faults(0, twice);
  auto frames = after(1s);
  ASSERT_GE(frames.size(), 4u);
  // With every frame doubled, a copy directly follows its original, so positions 0 and 1, 2 and 3
  // and so on must match byte for byte.
  for (std::size_t i = 0; i + 1 < frames.size(); i += 2) EXPECT_EQ(frames[i].bytes, frames[i + 1].bytes);

  FaultSettings swapped;
  swapped.reorder_percent = 100;
  sim_.set_faults(0, swapped);
  frames = after(1s);
  ASSERT_GE(frames.size(), 4u);
  // Pairs swap within a tick; a frame left over at the end of a tick goes out on its own.
  int inversions = 0;
  // A swapped pair arrives as 5, 4, so the next number is one lower. The cast makes this hold at
  // the wrap too: after 0 comes 255.
  for (std::size_t i = 0; i + 1 < frames.size(); ++i) inversions += frames[i + 1].seq == static_cast<std::uint8_t>(frames[i].seq - 1);
  // Perfect pairing would give about half as many inversions as frames. A fifth leaves room for
  // unpaired ones: 40 frames need only 8.
  EXPECT_GE(inversions, static_cast<int>(frames.size() / 5));
  // Sorting puts equal numbers side by side for adjacent_find. The sequence number has eight bits,
  // so this holds only while one second brings no more than 256 frames.
  std::vector<std::uint8_t> seqs;
  for (const auto& f : frames) seqs.push_back(f.seq);
  std::sort(seqs.begin(), seqs.end());
  EXPECT_EQ(std::adjacent_find(seqs.begin(), seqs.end()), seqs.end());  // none lost or doubled
}

TEST_F(Faults, LossDropsAboutThatShareOfFrames) {
  auto frames_in = [&](int seconds) {
    std::size_t n = 0;
    // Draining every two simulated seconds keeps frames from piling up in the socket buffer, where
    // the kernel would drop them and distort the loss rate.
    for (int i = 0; i < seconds; i += 2) n += after(2s).size();
    return n;
  };
  const std::size_t clean = frames_in(20);
  FaultSettings lossy;
  lossy.loss_percent = 30;
  sim_.set_faults(0, lossy);
  const std::size_t lost = frames_in(20);
  // Loss of 30 percent leaves a share of 0.7. With 1000 frames in the clean run, 650 to 750 pass.
  EXPECT_NEAR(static_cast<double>(lost) / static_cast<double>(clean), 0.7, 0.05);
}

TEST(Simulator, FollowsTheWallClockFasterWhenAsked) {
  asio::io_context io;
  asio::ip::udp::socket gcs(io, asio::ip::udp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  LinkConfig link;
  link.kind = LinkConfig::Kind::udp_client;
  link.port = gcs.local_endpoint().port();
  SimulatorOptions fast;
  fast.speedup = 20;
  Simulator sim(fast);
  sim.add_vehicle(vehicle(1, Autopilot::ardupilot), link);
  sim.start();
  Parser parser;
  // 500 ms at 20 times speed make the 10 seconds. `whole` is set so that a pause of 30 ms cannot
  // end the count early.
  const auto frames = drain(gcs.native_handle(), 500ms, parser, true);  // 10 simulated seconds
  EXPECT_NEAR(static_cast<double>(count(frames, Heartbeat::kId)), 10, 3);
  sim.stop();
  EXPECT_THROW(sim.advance(1s), std::logic_error);
}

TEST(Simulator, LinkThatCannotOpenSaysWhy) {
  asio::io_context io;
  asio::ip::udp::socket taken(io, asio::ip::udp::endpoint(asio::ip::udp::v4(), 0));
  LinkConfig link;
  link.kind = LinkConfig::Kind::udp_server;
  link.port = taken.local_endpoint().port();
  Simulator sim(manual());
  try {
    // The port is bound here, not in start(), so the error comes out of add_vehicle. `taken` holds
    // the port for the whole test.
    sim.add_vehicle(vehicle(1), link);
    FAIL() << "the port is in use";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("cannot open UDP port " + std::to_string(link.port)), std::string::npos);
  }
}

}  // namespace
}  // namespace kestrix::sim
