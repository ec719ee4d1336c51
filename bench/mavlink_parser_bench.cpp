// Parser throughput over a recorded-like mixed telemetry stream: the messages and rates a
// flying PX4 copter sends a ground station, with what a real autopilot streams besides (memory,
// power, vibration, estimator status, a second attitude estimate, and two messages of a newer
// dialect the codec does not define), one minute of it. Reports messages per second.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "mavlink/mavlink.h"

namespace {

using namespace kestrix::mavlink;

std::vector<std::uint8_t> telemetry_minute() {
  std::vector<std::uint8_t> stream;
  FrameEncoder encoder(1, 1);
  auto add = [&](const auto& m) {
    const auto bytes = encoder.encode(m);
    stream.insert(stream.end(), bytes.begin(), bytes.end());
  };
  auto add_raw = [&](std::uint32_t id, std::uint8_t crc_extra, std::span<const std::uint8_t> payload) {
    const auto bytes = encoder.encode_raw(id, crc_extra, payload);
    stream.insert(stream.end(), bytes.begin(), bytes.end());
  };
  // Ticks of 10 ms; each message goes out at its usual rate.
  for (int tick = 0; tick < 6000; ++tick) {
    const double t = tick * 0.01;
    if (tick % 5 == 0) {  // 20 Hz
      Attitude a;
      a.time_boot_ms = static_cast<std::uint32_t>(t * 1000);
      a.roll = static_cast<float>(0.05 * std::sin(t));
      a.pitch = static_cast<float>(-0.04 * std::cos(t));
      a.yaw = static_cast<float>(std::fmod(t * 0.1, 6.28));
      a.rollspeed = 0.01f;
      add(a);
    }
    if (tick % 10 == 0) {  // 10 Hz
      GlobalPositionInt g;
      g.time_boot_ms = static_cast<std::uint32_t>(t * 1000);
      g.lat = 240000000 + tick * 3;
      g.lon = 1210000000 - tick * 2;
      g.alt = 80000;
      g.relative_alt = 30000;
      g.vx = 500;
      g.vy = -120;
      g.hdg = 9000;
      add(g);
      AttitudeTarget at;
      at.q = {1, 0, 0, 0};
      at.thrust = 0.5f;
      add(at);
    }
    if (tick % 25 == 0) {  // 4 Hz
      VfrHud v;
      v.groundspeed = 5.1f;
      v.heading = 90;
      v.throttle = 48;
      v.alt = 80.0f;
      add(v);
      RcChannels rc;
      rc.chancount = 16;
      rc.chan1_raw = rc.chan2_raw = rc.chan3_raw = rc.chan4_raw = 1500;
      rc.rssi = 200;
      add(rc);
      LocalPositionNed l;
      l.x = static_cast<float>(t * 5);
      l.y = -1.2f;
      l.z = -30.0f;
      add(l);
    }
    if (tick % 50 == 0) {  // 2 Hz
      ServoOutputRaw s;
      s.servo1_raw = s.servo2_raw = s.servo3_raw = s.servo4_raw = 1550;
      add(s);
      PositionTargetLocalNed p;
      p.x = static_cast<float>(t * 5 + 2);
      p.z = -30.0f;
      add(p);
    }
    if (tick % 100 == 0) {  // 1 Hz
      Heartbeat hb;
      hb.custom_mode = px4_custom_mode(Px4MainMode::AUTO, Px4AutoSubMode::MISSION);
      hb.type = MavType::QUADROTOR;
      hb.autopilot = MavAutopilot::PX4;
      hb.base_mode = 157;
      hb.system_status = MavState::ACTIVE;
      add(hb);
      SysStatus ss;
      ss.onboard_control_sensors_present = ss.onboard_control_sensors_enabled =
          ss.onboard_control_sensors_health = 0x1020FC2F;
      ss.voltage_battery = 15800;
      ss.current_battery = 1250;
      ss.battery_remaining = 71;
      add(ss);
      GpsRawInt gps;
      gps.fix_type = GpsFixType::GPS_FIX_TYPE_3D_FIX;
      gps.satellites_visible = 14;
      gps.eph = 80;
      gps.epv = 120;
      gps.lat = 240000000 + tick * 3;
      gps.lon = 1210000000;
      add(gps);
      BatteryStatus b;
      b.voltages.fill(UINT16_MAX);
      b.voltages[0] = 15800;
      b.current_battery = 1250;
      b.battery_remaining = 71;
      add(b);
      ExtendedSysState e;
      e.landed_state = MavLandedState::IN_AIR;
      add(e);
      MissionCurrent mc;
      mc.seq = static_cast<std::uint16_t>(tick / 1000);
      add(mc);
    }
    if (tick % 50 == 0) {  // 2 Hz: what autopilots stream beyond a ground station's needs
      Ahrs2 a2;
      a2.roll = 0.05f;
      a2.altitude = 80.0f;
      a2.lat = 240000000 + tick * 3;
      a2.lng = 1210000000;
      add(a2);
      Vibration vib;
      vib.time_usec = static_cast<std::uint64_t>(t * 1e6);
      vib.vibration_x = 0.8f;
      vib.vibration_z = 1.4f;
      add(vib);
      NavControllerOutput nav;
      nav.nav_bearing = 90;
      nav.wp_dist = 120;
      add(nav);
    }
    if (tick % 100 == 0) {  // 1 Hz
      Meminfo mem;
      mem.freemem = 65535;
      add(mem);
      PowerStatus power;
      power.Vcc = 5100;
      add(power);
      SystemTime st;
      st.time_boot_ms = static_cast<std::uint32_t>(t * 1000);
      add(st);
      EkfStatusReport ekf;
      ekf.flags = 0x3FF;
      ekf.velocity_variance = 0.02f;
      add(ekf);
      // A newer dialect's battery and GNSS integrity messages (ids 369 and 441).
      std::array<std::uint8_t, 24> battery{};
      battery[4] = 0xB8;
      battery[23] = 0xFD;
      add_raw(369, 151, battery);
      std::array<std::uint8_t, 17> gnss{};
      gnss[12] = 100;
      add_raw(441, 169, gnss);
    }
    if (tick % 1500 == 0) {
      StatusText st;
      st.severity = MavSeverity::INFO;
      set_text(st.text, "[mission] reached waypoint");
      add(st);
    }
  }
  return stream;
}

// Messages in the stream: good frames and whole frames of unknown ids alike.
std::size_t count_frames(const std::vector<std::uint8_t>& stream) {
  Parser parser;
  std::size_t n = 0;
  parser.feed(stream, [&](const Frame&) { ++n; }, [&](const Frame&) { ++n; });
  return n;
}

// The stream arrives as it would from a socket: in reads of about a datagram's size, so some
// frames straddle two reads.
void BM_ParseTelemetry(benchmark::State& state) {
  const auto stream = telemetry_minute();
  const std::size_t frames = count_frames(stream);
  const auto chunk = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    Parser parser;
    std::size_t seen = 0;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
      const std::size_t n = std::min(chunk, stream.size() - at);
      parser.feed(
          std::span<const std::uint8_t>(stream.data() + at, n), [&](const Frame& f) { seen += f.msgid; },
          [&](const Frame& f) { seen += f.seq; });
    }
    benchmark::DoNotOptimize(seen);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
  state.counters["frames_in_stream"] = static_cast<double>(frames);
}
BENCHMARK(BM_ParseTelemetry)->Arg(1500)->Arg(64 * 1024);

// A serial reader's worst case: the stream fed one byte at a time.
void BM_ParseTelemetryByteByByte(benchmark::State& state) {
  const auto stream = telemetry_minute();
  const std::size_t frames = count_frames(stream);
  for (auto _ : state) {
    Parser parser;
    std::size_t seen = 0;
    for (const std::uint8_t& byte : stream) {
      parser.feed(
          std::span<const std::uint8_t>(&byte, 1), [&](const Frame& f) { seen += f.msgid; },
          [&](const Frame& f) { seen += f.seq; });
    }
    benchmark::DoNotOptimize(seen);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_ParseTelemetryByteByByte);

// Parsing plus decoding every frame into its message struct, as a ground station does.
void BM_ParseAndDecodeTelemetry(benchmark::State& state) {
  const auto stream = telemetry_minute();
  const std::size_t frames = count_frames(stream);
  for (auto _ : state) {
    Parser parser;
    double sink = 0;
    parser.feed(stream, [&](const Frame& f) {
      visit_message(f, [&](const auto& m) { sink += static_cast<double>(sizeof(m)); });
    });
    benchmark::DoNotOptimize(sink);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames));
}
BENCHMARK(BM_ParseAndDecodeTelemetry);

}  // namespace

BENCHMARK_MAIN();
