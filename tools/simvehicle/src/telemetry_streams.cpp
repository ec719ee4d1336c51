/*
 * Decides which telemetry messages are due and has Telemetry send them. A map holds an interval
 * and a next due time per message id, and an id that is absent is switched off. The constructor
 * fills it with the autopilot's defaults, ground station requests change it through set(), and
 * advance() sends what is due. It has to be called regularly, as nothing here runs on its own
 * timer.
 */
#include "telemetry_streams.h"

#include <cmath>
#include <span>

#include "mavlink/enums.h"
#include "mavlink/messages.h"

namespace kestrix::sim {

using namespace mavlink;

namespace {

// Converts a rate to an interval in microseconds: 20 Hz gives 50000 and 0.5 Hz gives 2000000. The
// rate must be above zero.
SimDuration hz(double rate) { return SimDuration(static_cast<SimDuration::rep>(std::llround(1e6 / rate))); }

struct Rate {
  std::uint32_t id;
  double hz;
};

// What PX4 sends a ground station on a normal link.
constexpr Rate kPx4Defaults[] = {
    {Heartbeat::kId, 1},           {SysStatus::kId, 1},          {ExtendedSysState::kId, 1},
    {GpsRawInt::kId, 1},           {Attitude::kId, 20},          {AttitudeTarget::kId, 2},
    {GlobalPositionInt::kId, 5},   {LocalPositionNed::kId, 1},   {PositionTargetLocalNed::kId, 1},
    {VfrHud::kId, 4},              {BatteryStatus::kId, 0.5},    {HomePosition::kId, 0.5},
    {RcChannels::kId, 5},          {ServoOutputRaw::kId, 1},     {MissionCurrent::kId, 1},
};

// What PX4 streams besides, on a real vehicle, and the newer-dialect messages it sends.
constexpr Rate kPx4Extras[] = {
    {SystemTime::kId, 1},          {Vibration::kId, 2},          {PowerStatus::kId, 1},
    {NavControllerOutput::kId, 2}, {Telemetry::kBatteryStatusV2Id, 1}, {Telemetry::kGnssIntegrityId, 1},
};

// ArduPilot's stream groups.
constexpr std::uint32_t kExtendedStatus[] = {SysStatus::kId, GpsRawInt::kId, MissionCurrent::kId, ExtendedSysState::kId};
constexpr std::uint32_t kRcChannels[] = {RcChannels::kId, ServoOutputRaw::kId};
constexpr std::uint32_t kPosition[] = {GlobalPositionInt::kId, LocalPositionNed::kId};
constexpr std::uint32_t kExtra1[] = {Attitude::kId};
constexpr std::uint32_t kExtra2[] = {VfrHud::kId};
constexpr std::uint32_t kExtra3[] = {BatteryStatus::kId};

// What ArduPilot's stream groups hold besides, on a real vehicle.
constexpr std::uint32_t kExtendedStatusExtras[] = {Meminfo::kId, PowerStatus::kId, NavControllerOutput::kId};
constexpr std::uint32_t kExtra3Extras[] = {Ahrs2::kId, SystemTime::kId, Vibration::kId, EkfStatusReport::kId};
// Sent whatever was asked for, as a newer firmware does with what it streams by default.
constexpr Rate kArduPilotUnrequested[] = {{Telemetry::kBatteryStatusV2Id, 1}, {Telemetry::kGnssIntegrityId, 1}};

std::span<const std::uint32_t> stream_extras(std::uint8_t stream) {
  switch (stream) {
    case MavDataStream::EXTENDED_STATUS: return kExtendedStatusExtras;
    case MavDataStream::EXTRA3: return kExtra3Extras;
    default: return {};
  }
}

// An unknown stream yields an empty span, so a request for it changes nothing. The arrays are
// static, so the returned span stays valid.
std::span<const std::uint32_t> stream_messages(std::uint8_t stream) {
  switch (stream) {
    case MavDataStream::EXTENDED_STATUS: return kExtendedStatus;
    case MavDataStream::RC_CHANNELS: return kRcChannels;
    case MavDataStream::POSITION: return kPosition;
    case MavDataStream::EXTRA1: return kExtra1;
    case MavDataStream::EXTRA2: return kExtra2;
    case MavDataStream::EXTRA3: return kExtra3;
    default: return {};
  }
}

}  // namespace

// Every stream set here is due at once, so the first advance() sends the full default set.
TelemetryStreams::TelemetryStreams(VehicleCore& core, Telemetry& telemetry) : core_(core), telemetry_(telemetry) {
  if (core_.config.autopilot == Autopilot::px4) {
    for (const auto& r : kPx4Defaults) set(r.id, hz(r.hz));
    if (core_.config.streams_extras()) {
      for (const auto& r : kPx4Extras) set(r.id, hz(r.hz));
    }
  } else {
    set(Heartbeat::kId, hz(1));
    if (core_.config.streams_extras()) {
      for (const auto& r : kArduPilotUnrequested) set(r.id, hz(r.hz));
    }
  }
}

// An interval of zero or less removes the stream.
void TelemetryStreams::set(std::uint32_t id, SimDuration interval) {
  if (interval <= SimDuration::zero()) {
    streams_.erase(id);
    return;
  }
  auto [it, added] = streams_.try_emplace(id, Stream{interval, core_.now});
  if (!added) {
    it->second.interval = interval;
    // Taking the earlier time lets a faster rate act at once: with 2 s left, a change to 100 ms
    // makes the message due in 100 ms. A slower rate still sends at the time already planned.
    it->second.next = std::min(it->second.next, core_.now + interval);
  }
}

// Zero means off by default, which set() turns into removal. For ArduPilot the default is whatever
// the last stream request asked for, including a stop.
SimDuration TelemetryStreams::default_interval(std::uint32_t id) const {
  if (id == Heartbeat::kId) return hz(1);
  if (core_.config.autopilot == Autopilot::px4) {
    for (const auto& r : kPx4Defaults) {
      if (r.id == id) return hz(r.hz);
    }
    for (const auto& r : kPx4Extras) {
      if (r.id == id && core_.config.streams_extras()) return hz(r.hz);
    }
  } else if (const auto it = requested_.find(id); it != requested_.end()) {
    return it->second;
  }
  return SimDuration::zero();
}

void TelemetryStreams::request_data_stream(std::uint8_t stream_id, std::uint16_t rate_hz, bool start) {
  // A rate of zero stops the group just as start = false does; a rate of 4 gives 250000
  // microseconds.
  const SimDuration interval = start && rate_hz > 0 ? hz(rate_hz) : SimDuration::zero();
  const auto request = [&](std::uint8_t stream) {
    for (std::uint32_t id : stream_messages(stream)) {
      // Remembered even when zero, so a later return to the default keeps a stopped message off.
      requested_[id] = interval;
      set(id, interval);
    }
    if (core_.config.streams_extras()) {
      for (std::uint32_t id : stream_extras(stream)) {
        requested_[id] = interval;
        set(id, interval);
      }
    }
  };
  // Expands to the six groups known here. The heartbeat is in none of them, so stopping all
  // streams leaves it running.
  if (stream_id == MavDataStream::ALL) {
    for (std::uint8_t s : {MavDataStream::EXTENDED_STATUS, MavDataStream::RC_CHANNELS, MavDataStream::POSITION,
                           MavDataStream::EXTRA1, MavDataStream::EXTRA2, MavDataStream::EXTRA3}) {
      request(s);
    }
    return;
  }
  request(stream_id);
}

std::uint8_t TelemetryStreams::set_message_interval(std::uint32_t id, double interval_us) {
  // NaN has to be refused here: it would fail both comparisons below and reach the integer
  // conversion, which is undefined for it.
  if (!Telemetry::builds(id) || !std::isfinite(interval_us)) return MavResult::DENIED;
  // Any negative value switches the message off, not just -1.
  if (interval_us < 0) {
    set(id, SimDuration::zero());
  } else if (interval_us == 0) {
    set(id, default_interval(id));
  } else {
    set(id, SimDuration(static_cast<SimDuration::rep>(interval_us)));
  }
  return MavResult::ACCEPTED;
}

std::int32_t TelemetryStreams::message_interval_us(std::uint32_t id) const {
  const auto it = streams_.find(id);
  return it == streams_.end() ? -1 : static_cast<std::int32_t>(it->second.interval.count());
}

void TelemetryStreams::advance() {
  // The map is ordered by id, so messages due together go out in ascending id order, each at most
  // once per call.
  for (auto& [id, stream] : streams_) {
    if (core_.now < stream.next) continue;
    telemetry_.send(id);
    // Counting from the due time, not from now, keeps the rate from drifting: due at 100 ms with a
    // 50 ms interval and sent at 103, the next is due at 150. Sent at 220 instead, it moves to 270
    // and the missed ones are skipped.
    stream.next += stream.interval;
    if (stream.next <= core_.now) stream.next = core_.now + stream.interval;  // fell behind: no burst
  }
}

}  // namespace kestrix::sim
