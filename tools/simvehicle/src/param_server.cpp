/*
 * Answers parameter reads, writes and list requests from the table held by the core. Single reads
 * and writes are answered inside receive(), while a list request only sets next_index_ and leaves
 * the sending to advance(), which spends a budget earned by elapsed time. advance() also sends the
 * delayed second answer to a write. Every value passes through the encoding picked once in the
 * constructor.
 */
#include "param_server.h"

#include <algorithm>
#include <cstring>

#include "mavlink/enums.h"
#include "mavlink/messages.h"
#include "mavlink/text.h"

namespace kestrix::sim {

using namespace mavlink;

ParamServer::ParamServer(VehicleCore& core)
    : core_(core),
      encoding_(core.config.autopilot == Autopilot::px4 ? ParamEncoding::bytewise : ParamEncoding::cast) {}

void ParamServer::send_value(std::size_t index, bool with_index) {
  const Param& p = core_.params.at(index);
  ParamValue v;
  set_text(v.param_id, p.name);
  v.param_value = encode_param_value(encoding_, p.value, p.type);
  v.param_type = p.type;
  v.param_count = static_cast<std::uint16_t>(core_.params.size());
  // ArduPilot reports a changed value without its index.
  v.param_index = with_index ? static_cast<std::uint16_t>(index) : 0xFFFF;
  core_.send(v);
}

void ParamServer::send_hash_check() {
  // FNV-1a over names and values: it changes whenever a value does, as PX4's does.
  std::uint32_t hash = 2166136261u;
  auto mix = [&hash](std::uint8_t byte) { hash = (hash ^ byte) * 16777619u; };
  for (std::size_t i = 0; i < core_.params.size(); ++i) {
    const Param& p = core_.params.at(i);
    for (char ch : p.name) mix(static_cast<std::uint8_t>(ch));
    const float value = encode_param_value(encoding_, p.value, p.type);
    // The float's bits are mixed in by shifting, lowest byte first, so the hash does not depend on
    // the byte order of the host.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int b = 0; b < 4; ++b) mix(static_cast<std::uint8_t>(bits >> (8 * b)));
  }
  ParamValue v;
  set_text(v.param_id, "_HASH_CHECK");
  // The bits are copied, not converted: a float holds only 24 significant bits and would round a
  // 32-bit hash.
  std::memcpy(&v.param_value, &hash, sizeof hash);
  v.param_type = MavParamType::UINT32;
  v.param_count = static_cast<std::uint16_t>(core_.params.size());
  v.param_index = 0xFFFF;
  core_.send(v);
}

// Nothing is sent when the name is unknown or the table refuses the value. The limits in ranges_
// are not applied here.
bool ParamServer::announce(std::string_view name, double value) {
  const auto index = core_.params.index_of(name);
  if (!index || !core_.params.set(name, value)) return false;
  send_value(*index, false);
  return true;
}

bool ParamServer::receive(const Frame& f) {
  switch (f.msgid) {
    case ParamRequestList::kId: {
      const auto m = *f.decode<ParamRequestList>();
      // A frame for another system still belongs to this protocol, so it counts as handled.
      if (!core_.addressed_to_us(m.target_system, m.target_component)) return true;
      next_index_ = 0;  // a new request starts the list again
      // A starting budget of 1 lets the first value go out on the next advance(), however short
      // the step.
      budget_ = 1;
      if (core_.config.realistic && core_.config.autopilot == Autopilot::px4) send_hash_check();
      return true;
    }
    case ParamRequestRead::kId: {
      const auto m = *f.decode<ParamRequestRead>();
      if (!core_.addressed_to_us(m.target_system, m.target_component)) return true;
      std::optional<std::size_t> index;
      // A negative index means that the name selects the parameter.
      if (m.param_index >= 0) {
        if (static_cast<std::size_t>(m.param_index) < core_.params.size()) index = static_cast<std::size_t>(m.param_index);
      } else {
        index = core_.params.index_of(text_view(m.param_id));
      }
      if (index) send_value(*index, true);  // unknown names and indexes get no answer
      return true;
    }
    case ParamSet::kId: {
      const auto m = *f.decode<ParamSet>();
      if (!core_.addressed_to_us(m.target_system, m.target_component)) return true;
      const auto index = core_.params.index_of(text_view(m.param_id));
      if (!index) return true;
      const Param& p = core_.params.at(*index);
      double value = decode_param_value(encoding_, m.param_value, p.type);
      if (const auto range = ranges_.find(p.name); range != ranges_.end()) {
        value = std::clamp(value, range->second.first, range->second.second);
      }
      core_.params.set(p.name, value);
      // The answer is read back from the table, so it shows the value after limiting and rounding,
      // or the old one if the table refused the write.
      send_value(*index, core_.config.autopilot == Autopilot::px4);
      if (core_.config.realistic && core_.config.autopilot == Autopilot::px4) {
        // There is one echo slot, so a further write within the 10 ms replaces the pending echo.
        echo_index_ = *index;
        echo_at_ = core_.now + std::chrono::milliseconds(10);
      }
      return true;
    }
    default:
      return false;
  }
}

void ParamServer::advance(SimDuration elapsed) {
  if (echo_index_ && core_.now >= echo_at_) {
    send_value(*echo_index_, true);
    echo_index_.reset();
  }
  if (!next_index_) return;
  // Fractions carry over: at a rate of 50 per second, 30 ms add 1.5, so one value goes out and 0.5
  // stays for the next call.
  budget_ += core_.config.param_stream_rate * std::chrono::duration<double>(elapsed).count();
  while (budget_ >= 1 && *next_index_ < core_.params.size()) {
    send_value((*next_index_)++, true);
    budget_ -= 1;
  }
  // Ends the download in the same call that sends the last value; an empty table ends it at once.
  if (*next_index_ >= core_.params.size()) next_index_.reset();
}

}  // namespace kestrix::sim
