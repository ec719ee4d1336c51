// simvehicle: simulated PX4 or ArduPilot vehicles for trying out and testing a ground station.
#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "simvehicle/simulator.h"

namespace {

using namespace kestrix::sim;

constexpr const char* kUsage = R"(usage: simvehicle [options]

Link (one of; default --udp-client 127.0.0.1:14550):
  --udp-client HOST:PORT   send to a ground station listening there
  --udp-server PORT        listen on PORT (vehicle i of --count on PORT+i)
  --tcp-server PORT        accept ground stations on PORT (vehicle i on PORT+i)
  --pty                    a pseudo-terminal per vehicle; the device paths are printed

Vehicle:
  --autopilot px4|ardupilot   default px4
  --type copter|plane|rover|sub   default copter (PX4: copter only)
  --sysid N                first system id, default 1
  --count N                number of vehicles, system ids N, N+1, ..., default 1
  --params FILE            parameter table in QGroundControl .params format
  --home LAT,LON,ALT       home position, default 24.0,121.0,50
  --realistic              behave like the real autopilot where it is less kind to a ground
                           station (ArduPilot: its mission upload's answers and time-outs,
                           parameter answers with index 65535, arming refused in AUTO and
                           other modes, an accelerometer calibration it will not cancel,
                           "requires reboot" after a compass calibration, arming itself for
                           a motor test; PX4: _HASH_CHECK first, each write answered twice,
                           two answers to a calibration cancel; both: --extra-streams, and a
                           reboot that takes the vehicle away: ArduPilot closes TCP, then
                           boots with BOOT heartbeats; PX4 is silent for 4 s)
  --extra-streams          also stream what a real autopilot streams beyond a ground
                           station's needs, and messages of a newer MAVLink dialect

Faults and time:
  --loss PCT               frames lost in each direction
  --latency MS             delay added to every frame the vehicle sends
  --duplicate PCT          frames sent twice
  --reorder PCT            frames sent after the next one
  --replay PCT             after a frame, an earlier one sent again (a stale answer)
  --speedup X              simulated seconds per real second, default 1
  --seed N                 seed of the fault randomness, default 1
)";

// Ends the process with status 2 and does not come back, so parsing code can use it as the last
// branch of a chain without supplying a value afterwards.
[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "simvehicle: %s\n", message.c_str());
  std::exit(2);
}

// Reads the whole of text as one T and exits through fail otherwise. std::from_chars skips no
// blanks and takes no leading plus, and for an unsigned T it takes no minus sign either. A
// std::uint8_t is read as digits, not as a character.
template <class T>
T number(std::string_view option, std::string_view text, T min, T max) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end test catches trailing text: "12x" parses as 12 but stops before the x. A value too
  // large for T, such as 70000 for a std::uint16_t, is reported through ec, and empty text fails
  // there too.
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    fail(std::string(option) + " needs a number from " + std::to_string(min) + " to " + std::to_string(max) +
         ", got '" + std::string(text) + "'");
  }
  return value;
}

struct Options {
  LinkConfig link;
  VehicleConfig vehicle;
  FaultSettings faults;
  int count = 1;
  double speedup = 1;
  std::uint32_t seed = 1;
  bool link_given = false;
};

// A second link option is refused even if it repeats the first one. The flag is needed because
// o.link holds a usable default from the start, so its contents can't tell whether an option has
// set it.
void set_link(Options& o, LinkConfig link) {
  if (o.link_given) fail("give only one of --udp-client, --udp-server, --tcp-server, --pty");
  o.link = std::move(link);
  o.link_given = true;
}

// Splits at the colon before the port. "[::1]:14550" has its bracket at index 4, so the host is
// "::1", the colon index is 5 and the port text is "14550".
LinkConfig parse_host_port(std::string_view text) {
  LinkConfig link;
  link.kind = LinkConfig::Kind::udp_client;
  std::size_t colon;
  if (!text.empty() && text.front() == '[') {  // [IPv6]:port
    const std::size_t close = text.find(']');
    // The length test must stay ahead of the indexing: in "[::1]" the bracket is the last
    // character, and there is nothing behind it to read.
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      fail("--udp-client needs HOST:PORT, got '" + std::string(text) + "'");
    }
    link.host = std::string(text.substr(1, close - 1));
    colon = close + 1;
  } else {
    // A colon at index 0 would mean an empty host. A missing port, as in "localhost:", is left to
    // number(), which refuses empty text.
    colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) fail("--udp-client needs HOST:PORT, got '" + std::string(text) + "'");
    link.host = std::string(text.substr(0, colon));
  }
  link.port = number<std::uint16_t>("--udp-client port", text.substr(colon + 1), 1, 65535);
  return link;
}

// Cuts off one comma-separated field per round, so "24.0,121.0,50" gives three parts. A trailing
// comma leaves an empty last field, which number() refuses.
GeoPoint parse_home(std::string_view text) {
  std::vector<double> parts;
  while (true) {
    const std::size_t comma = text.find(',');
    // This wide range is the altitude's only limit; latitude and longitude get narrower ones once
    // all fields are known.
    parts.push_back(number<double>("--home", text.substr(0, comma), -100000, 100000));
    if (comma == std::string_view::npos) break;
    text = text.substr(comma + 1);
  }
  // The size test comes first because the index accesses after it rely on there being three parts.
  if (parts.size() != 3 || parts[0] < -90 || parts[0] > 90 || parts[1] < -180 || parts[1] > 180) {
    fail("--home needs LAT,LON,ALT in degrees and metres");
  }
  return {parts[0], parts[1], parts[2]};
}

// Takes the arguments from left to right. A repeated option overwrites its earlier value, except
// for the link options, which set_link accepts once. Rules that involve two options wait until the
// loop is over, so the order on the command line does not matter.
Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Moves i onto the value, so the loop's own ++i then goes to the next option; call it once per
    // option. Whatever follows is taken as the value: "--params --pty" names a file called
    // "--pty".
    auto value = [&]() -> std::string_view {
      if (i + 1 >= argc) fail(std::string(arg) + " needs a value");
      return argv[++i];
    };
    // Acts as soon as it is reached, so an error in an earlier argument is reported instead of the
    // help.
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (arg == "--udp-client") {
      set_link(o, parse_host_port(value()));
    } else if (arg == "--udp-server" || arg == "--tcp-server") {
      LinkConfig link;
      link.kind = arg == "--udp-server" ? LinkConfig::Kind::udp_server : LinkConfig::Kind::tcp_server;
      link.port = number<std::uint16_t>(arg, value(), 1, 65535);
      set_link(o, link);
    } else if (arg == "--pty") {
      LinkConfig link;
      link.kind = LinkConfig::Kind::pty;
      set_link(o, link);
    } else if (arg == "--autopilot") {
      const std::string_view v = value();
      if (v == "px4") o.vehicle.autopilot = Autopilot::px4;
      else if (v == "ardupilot") o.vehicle.autopilot = Autopilot::ardupilot;
      else fail("--autopilot is px4 or ardupilot, got '" + std::string(v) + "'");
    } else if (arg == "--type") {
      const std::string_view v = value();
      if (v == "copter") o.vehicle.kind = VehicleKind::copter;
      else if (v == "plane") o.vehicle.kind = VehicleKind::plane;
      else if (v == "rover") o.vehicle.kind = VehicleKind::rover;
      else if (v == "sub") o.vehicle.kind = VehicleKind::sub;
      else fail("--type is copter, plane, rover or sub, got '" + std::string(v) + "'");
    } else if (arg == "--sysid") {
      o.vehicle.sysid = number<std::uint8_t>(arg, value(), 1, 255);
    } else if (arg == "--count") {
      o.count = number<int>(arg, value(), 1, 255);
    } else if (arg == "--params") {
      o.vehicle.params_file = std::string(value());
    } else if (arg == "--home") {
      o.vehicle.home = parse_home(value());
    } else if (arg == "--realistic") {
      o.vehicle.realistic = true;
    } else if (arg == "--extra-streams") {
      o.vehicle.extra_streams = true;
    } else if (arg == "--loss") {
      o.faults.loss_percent = number<double>(arg, value(), 0, 100);
    } else if (arg == "--latency") {
      o.faults.latency = std::chrono::milliseconds(number<int>(arg, value(), 0, 60000));
    } else if (arg == "--duplicate") {
      o.faults.duplicate_percent = number<double>(arg, value(), 0, 100);
    } else if (arg == "--reorder") {
      o.faults.reorder_percent = number<double>(arg, value(), 0, 100);
    } else if (arg == "--replay") {
      o.faults.replay_percent = number<double>(arg, value(), 0, 100);
    } else if (arg == "--speedup") {
      // The lower bound is above zero because a factor of 0 would leave simulated time standing
      // still.
      o.speedup = number<double>(arg, value(), 0.01, 1000);
    } else if (arg == "--seed") {
      o.seed = number<std::uint32_t>(arg, value(), 0, UINT32_MAX);
    } else {
      fail("unknown option '" + std::string(arg) + "' (see --help)");
    }
  }
  // Checked after the loop so that "--type plane --autopilot ardupilot" passes, although the
  // autopilot is still the default when the type is read.
  if (o.vehicle.autopilot == Autopilot::px4 && o.vehicle.kind != VehicleKind::copter) {
    fail("PX4 is simulated as a copter only; use --autopilot ardupilot for a plane, rover or sub");
  }
  // The sum is computed as int, so it can't wrap. First id 250 with 6 vehicles ends at 255 and
  // passes; 7 vehicles would need 256. main relies on this when it narrows each id to 8 bits.
  if (o.vehicle.sysid + o.count - 1 > 255) fail("--sysid plus --count goes beyond system id 255");
  // Only the two server kinds use a port per vehicle, so only they can run past the last port.
  // Port 65530 has room for 6 vehicles.
  const bool server = o.link.kind == LinkConfig::Kind::udp_server || o.link.kind == LinkConfig::Kind::tcp_server;
  if (server && o.link.port + o.count - 1 > 65535) fail("--count vehicles need ports beyond 65535");
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);

  // Signals are taken by sigwait below, not by the simulator's thread.
  sigset_t signals;
  // The mask must be set before the simulator can start a thread, because a new thread inherits
  // it. A signal that arrives during set-up stays pending and is picked up by sigwait.
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  SimulatorOptions options;
  options.speedup = o.speedup;
  options.seed = o.seed;
  Simulator simulator(options);
  try {
    // All vehicles are added before start(). Each one gets a copy of the common configuration with
    // its own id, seed and home.
    for (int i = 0; i < o.count; ++i) {
      VehicleConfig vehicle = o.vehicle;
      vehicle.sysid = static_cast<std::uint8_t>(o.vehicle.sysid + i);
      // With seed 1 and three vehicles the seeds are 1, 2 and 3, so a run can be repeated while
      // the vehicles still differ. The unsigned sum wraps to 0 after the largest seed.
      vehicle.seed = o.seed + static_cast<std::uint32_t>(i);
      // Side by side, 10 m apart eastward, so they do not sit on each other.
      vehicle.home = moved_by(o.vehicle.home, 0, 10.0 * i);
      LinkConfig link = o.link;
      // UDP clients all send to the same ground station address, and a pseudo-terminal has no
      // port. A server needs one of its own for each vehicle: 5760, 5761 and so on.
      if (link.kind != LinkConfig::Kind::udp_client && link.kind != LinkConfig::Kind::pty) {
        link.port = static_cast<std::uint16_t>(o.link.port + i);
      }
      const std::size_t index = simulator.add_vehicle(vehicle, link, o.faults);
      // The device path is looked up by the index that add_vehicle returned, so this line has to
      // follow that call.
      const std::string where = link.kind == LinkConfig::Kind::pty ? "pty " + simulator.device_path(index) : describe(link);
      std::printf("simvehicle: system %d, %s %s, on %s\n", vehicle.sysid, to_string(vehicle.autopilot),
                  to_string(vehicle.kind), where.c_str());
    }
  } catch (const std::exception& e) {
    // An exception while a vehicle is being added ends the program with the same message format
    // and status as a bad option.
    fail(e.what());
  }
  // Piped output is normally buffered in full, and the program now blocks until a signal comes.
  // Without the flush, a script waiting for the device paths would not see them.
  std::fflush(stdout);
  simulator.start();
  int signal = 0;
  // sigwait consumes the signal, so its default action does not kill the process and stop() gets
  // to run before the exit.
  sigwait(&signals, &signal);
  simulator.stop();
  return 0;
}
