/*
 * Numbers events, keeps the latest ones and sends them again on request. send() stores each event
 * before deciding whether to transmit it, so a withheld event leaves a gap that receive() can fill
 * from the history. advance() announces the newest number, from which a receiver can tell that it
 * has missed something.
 */
#include "event_server.h"

#include <algorithm>
#include <chrono>

#include "mavlink/enums.h"
#include "mavlink/wire.h"

namespace kestrix::sim {

using namespace mavlink;

bool EventServer::receive(const Frame& frame) {
  if (frame.msgid != RequestEvent::kId) return false;
  const auto request = *frame.decode<RequestEvent>();
  if (!core_.addressed_to_us(request.target_system, request.target_component)) return true;
  // Sequences from first to last, wrapping; bounded by what the history can hold.
  const std::uint16_t span = static_cast<std::uint16_t>(request.last_sequence - request.first_sequence);
  // The 16-bit span survives the wrap: first 65534 and last 1 give 3, so four events. Adding 1 as
  // size_t keeps a span of 65535 from becoming a count of 0.
  const std::size_t count = std::min<std::size_t>(std::size_t{span} + 1, kHistory);
  for (std::size_t i = 0; i < count; ++i) {
    const auto sequence = static_cast<std::uint16_t>(request.first_sequence + i);
    const auto kept = std::find_if(history_.begin(), history_.end(),
                                   [&](const Event& e) { return e.sequence == sequence; });
    if (kept != history_.end()) {
      // A copy is addressed to the requester; the kept event stays as it was for later requests.
      Event again = *kept;
      again.destination_system = frame.sysid;
      again.destination_component = frame.compid;
      core_.send(again);
      continue;
    }
    ResponseEventError error;
    error.sequence = sequence;
    // With nothing kept, the number of the next event stands in for the oldest one.
    error.sequence_oldest_available = history_.empty() ? next_ : history_.front().sequence;
    error.target_system = frame.sysid;
    error.target_component = frame.compid;
    error.reason = MavEventErrorReason::UNAVAILABLE;
    core_.send(error);
  }
  return true;
}

void EventServer::advance() {
  // Before the first event next_ - 1 would wrap to 65535 and announce an event that does not
  // exist.
  if (core_.config.autopilot != Autopilot::px4 || !sent_any_) return;
  // A negative time means nothing was announced yet, so the first announcement goes out without
  // waiting.
  if (last_announce_.count() >= 0 && core_.now - last_announce_ < std::chrono::seconds(1)) return;
  last_announce_ = core_.now;
  CurrentEventSequence current;
  current.sequence = static_cast<std::uint16_t>(next_ - 1);
  core_.send(current);
}

std::uint16_t EventServer::send(std::uint32_t id, std::span<const std::uint8_t> arguments, std::uint8_t log_levels) {
  Event event;
  event.id = id;
  event.event_time_boot_ms = core_.time_boot_ms();
  event.sequence = next_++;
  event.log_levels = log_levels;
  // Arguments beyond the size of the event's field are cut off.
  std::copy_n(arguments.begin(), std::min(arguments.size(), event.arguments.size()), event.arguments.begin());
  history_.push_back(event);
  if (history_.size() > kHistory) history_.pop_front();
  sent_any_ = true;
  // A withheld event still uses up a number and a history place, which is what makes the gap
  // visible and recoverable.
  if (withhold_ > 0) {
    --withhold_;
  } else {
    core_.send(event);
  }
  return event.sequence;
}

// The values are packed without padding after the one-byte chunk index, hence the odd offsets 1, 5
// and 9.
std::array<std::uint8_t, 40> arming_summary_arguments(std::uint32_t errors, std::uint32_t warnings,
                                                      std::uint32_t can_arm_modes) {
  std::array<std::uint8_t, 40> args{};
  args[0] = 0;  // chunk index
  wire::put(args.data() + 1, errors);
  wire::put(args.data() + 5, warnings);
  wire::put(args.data() + 9, can_arm_modes);
  return args;
}

// Bytes 1 to 4 stay zero here, so errors and warnings sit four bytes later than in the arming
// summary.
std::array<std::uint8_t, 40> health_summary_arguments(std::uint32_t errors, std::uint32_t warnings) {
  std::array<std::uint8_t, 40> args{};
  args[0] = 0;
  wire::put(args.data() + 5, errors);
  wire::put(args.data() + 9, warnings);
  return args;
}

}  // namespace kestrix::sim
