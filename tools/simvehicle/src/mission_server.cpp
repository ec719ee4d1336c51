/*
 * Plays the vehicle's side of the MAVLink mission protocol for three item lists, indexed by
 * mission type. A count opens an upload, items are then requested one at a time in order, and the
 * last one commits the list, sends the ack and notifies the owner. There is a single upload_ for
 * all types and partners, so a new valid count replaces it. Downloads keep no state: each request
 * is answered from the lists. advance() has to be called regularly, since it drives retries and
 * timeouts. The behaviour_ switches select autopilot-specific answers and simulated faults.
 */
#include "mission_server.h"

#include <cmath>

#include "mavlink/enums.h"

namespace kestrix::sim {

using namespace mavlink;

namespace {
// Mission types below this index lists_. The protocol's ALL value lies outside, so on_clear has to
// treat it separately.
constexpr std::uint8_t kTypeCount = 3;
}

// Decides whether x and y are read as degrees. An unlisted frame counts as not global and, unless
// it is MISSION, gets the local metre scale.
bool is_global_frame(std::uint8_t frame) noexcept {
  switch (frame) {
    case MavFrame::GLOBAL:
    case MavFrame::GLOBAL_RELATIVE_ALT:
    case MavFrame::GLOBAL_INT:
    case MavFrame::GLOBAL_RELATIVE_ALT_INT:
    case MavFrame::GLOBAL_TERRAIN_ALT:
    case MavFrame::GLOBAL_TERRAIN_ALT_INT:
      return true;
    default:
      return false;
  }
}

namespace {
// x/y scale of MISSION_ITEM_INT: degrees * 1e7 for global frames, metres * 1e4 for local ones,
// plain integers for frame MISSION (where x/y are command parameters).
double xy_scale(std::uint8_t frame) noexcept {
  if (is_global_frame(frame)) return 1e7;
  if (frame == MavFrame::MISSION) return 1;
  return 1e4;
}

// Everything the float and integer item messages share; only x/y differ in encoding.
template <typename From, typename To>
void copy_shared_fields(const From& item, To& out) {
  out.param1 = item.param1;
  out.param2 = item.param2;
  out.param3 = item.param3;
  out.param4 = item.param4;
  out.z = item.z;
  out.seq = item.seq;
  out.command = item.command;
  out.target_system = item.target_system;
  out.target_component = item.target_component;
  out.frame = item.frame;
  out.current = item.current;
  out.autocontinue = item.autocontinue;
  out.mission_type = item.mission_type;
}
}  // namespace

// Rounds to the nearest unit. The largest longitude, 180 degrees, becomes 1800000000, which still
// fits an int32.
MissionItemInt to_int_item(const MissionItem& item) {
  MissionItemInt out;
  copy_shared_fields(item, out);
  const double scale = xy_scale(item.frame);
  out.x = static_cast<std::int32_t>(std::lround(item.x * scale));
  out.y = static_cast<std::int32_t>(std::lround(item.y * scale));
  return out;
}

MissionItem to_float_item(const MissionItemInt& item) {
  MissionItem out;
  copy_shared_fields(item, out);
  const double scale = xy_scale(item.frame);
  out.x = static_cast<float>(item.x / scale);
  out.y = static_cast<float>(item.y / scale);
  return out;
}

MissionServer::MissionServer(VehicleCore& core, Events events) : core_(core), events_(std::move(events)) {}

// Goes by the configured autopilot, not by behaviour_.ardupilot_answers, so the two can be set
// independently. Fence and rally lists have no home slot.
bool MissionServer::home_is_item_zero(std::uint8_t type) const {
  return core_.config.autopilot == Autopilot::ardupilot && type == MavMissionType::MISSION;
}

// Null for a type without a list; handlers check this before they use a type taken from a message.
std::vector<MissionItemInt>* MissionServer::list(std::uint8_t type) {
  return type < kTypeCount ? &lists_[type] : nullptr;
}
const std::vector<MissionItemInt>* MissionServer::list(std::uint8_t type) const {
  return type < kTypeCount ? &lists_[type] : nullptr;
}

// With home as item zero, an empty mission still counts 1. A stored list of five counts 5, not 6,
// because its own first slot stands for home.
std::size_t MissionServer::count_of(std::uint8_t type) const {
  const auto* l = list(type);
  if (l == nullptr) return 0;
  if (home_is_item_zero(type)) return std::max<std::size_t>(1, l->size());
  return l->size();
}

// Needs a valid type and seq below count_of; otherwise at() throws or the list is null. Where home
// is item zero, seq 0 is built from the current home position, so whatever was uploaded in that
// slot is never read back.
MissionItemInt MissionServer::item_of(std::uint8_t type, std::size_t seq) const {
  if (home_is_item_zero(type) && seq == 0) {
    const GeoPoint home = events_.home();
    MissionItemInt item;
    item.command = MavCmd::NAV_WAYPOINT;
    item.frame = MavFrame::GLOBAL;
    item.x = static_cast<std::int32_t>(std::lround(home.lat * 1e7));
    item.y = static_cast<std::int32_t>(std::lround(home.lon * 1e7));
    item.z = static_cast<float>(home.alt);
    item.autocontinue = 1;
    return item;
  }
  MissionItemInt item = list(type)->at(seq);
  // Number and type follow from the place in the list, so the reply matches the request whatever
  // the stored item says.
  item.seq = static_cast<std::uint16_t>(seq);
  item.mission_type = type;
  return item;
}

std::size_t MissionServer::mission_size() const { return count_of(MavMissionType::MISSION); }
MissionItemInt MissionServer::mission_item(std::size_t seq) const { return item_of(MavMissionType::MISSION, seq); }
std::uint16_t MissionServer::first_mission_item() const { return home_is_item_zero(MavMissionType::MISSION) ? 1 : 0; }

// True means the message belongs to this protocol, even when it is addressed to another vehicle
// and therefore ignored.
bool MissionServer::receive(const Frame& f) {
  switch (f.msgid) {
    case MissionCount::kId: {
      const auto m = *f.decode<MissionCount>();
      if (core_.addressed_to_us(m.target_system, m.target_component)) on_count(f, m);
      return true;
    }
    case MissionItemInt::kId: {
      const auto m = *f.decode<MissionItemInt>();
      if (core_.addressed_to_us(m.target_system, m.target_component)) on_item(f, m);
      return true;
    }
    case MissionItem::kId: {
      const auto m = *f.decode<MissionItem>();
      if (!core_.addressed_to_us(m.target_system, m.target_component)) return true;
      // The warn callback may be left empty. The others are called without a test and must be set.
      if (behaviour_.warns_of_float_items && events_.warn) {
        events_.warn(MavSeverity::WARNING, "got MISSION_ITEM; GCS should send MISSION_ITEM_INT");
      }
      on_item(f, to_int_item(m));
      return true;
    }
    case MissionRequestList::kId: {
      const auto m = *f.decode<MissionRequestList>();
      if (core_.addressed_to_us(m.target_system, m.target_component)) on_request_list(f, m);
      return true;
    }
    case MissionRequestInt::kId: {
      const auto m = *f.decode<MissionRequestInt>();
      if (core_.addressed_to_us(m.target_system, m.target_component)) on_request(f, m.seq, m.mission_type, true);
      return true;
    }
    case MissionRequest::kId: {
      const auto m = *f.decode<MissionRequest>();
      if (core_.addressed_to_us(m.target_system, m.target_component)) on_request(f, m.seq, m.mission_type, false);
      return true;
    }
    case MissionClearAll::kId: {
      const auto m = *f.decode<MissionClearAll>();
      if (core_.addressed_to_us(m.target_system, m.target_component)) on_clear(f, m);
      return true;
    }
    case MissionSetCurrent::kId: {
      const auto m = *f.decode<MissionSetCurrent>();
      // An out-of-range number is dropped without an answer. The bound includes the home slot, so
      // 0 is accepted on ArduPilot even with an empty mission.
      if (core_.addressed_to_us(m.target_system, m.target_component) && m.seq < mission_size()) {
        events_.set_current(m.seq);
      }
      return true;
    }
    case MissionAck::kId:
      return true;  // the end of a download: nothing is held for it
    default:
      return false;
  }
}

// Here type is the mission type; the message's own type field carries the result.
void MissionServer::send_ack(std::uint8_t system, std::uint8_t component, std::uint8_t type, std::uint8_t result) {
  MissionAck ack;
  ack.target_system = system;
  ack.target_component = component;
  ack.type = result;
  ack.mission_type = type;
  core_.send(ack);
}

// The refusals come before any state changes, so a count that is turned down leaves a running
// upload as it was.
void MissionServer::on_count(const Frame& f, const MissionCount& m) {
  if (behaviour_.silent_to_uploads) return;
  if (list(m.mission_type) == nullptr) {
    send_ack(f.sysid, f.compid, m.mission_type, MavMissionResult::UNSUPPORTED);
    return;
  }
  if (m.count > kMaxItems) {
    send_ack(f.sysid, f.compid, m.mission_type, MavMissionResult::NO_SPACE);
    return;
  }
  // From here on, a late repeat of the previous upload's last item must not be acknowledged as if
  // it ended this one.
  has_done_ = false;
  // No item will follow a zero count, so the upload ends here: the list is emptied, acknowledged
  // and reported.
  if (m.count == 0) {
    upload_.active = false;
    list(m.mission_type)->clear();
    send_ack(f.sysid, f.compid, m.mission_type, MavMissionResult::ACCEPTED);
    if (m.mission_type == MavMissionType::MISSION) events_.mission_replaced();
    return;
  }
  // A new count restarts any upload in progress, as on the real autopilots.
  upload_ = Upload{};
  upload_.active = true;
  upload_.type = m.mission_type;
  upload_.count = m.count;
  upload_.items.reserve(m.count);
  upload_.partner_system = f.sysid;
  upload_.partner_component = f.compid;
  // Starts the ArduPilot timeout at the count, before any item has arrived.
  upload_.last_item = core_.now;
  request_next();
}

// Asks for the number of items held so far: with three stored, seq 0 to 2, it asks for seq 3.
// Calling it again repeats the same request.
void MissionServer::request_next() {
  MissionRequestInt req;
  req.target_system = upload_.partner_system;
  req.target_component = upload_.partner_component;
  req.seq = static_cast<std::uint16_t>(upload_.items.size());
  req.mission_type = upload_.type;
  // Stamped even when the request is then lost on purpose, so advance() waits a full interval
  // before asking again. That retry gets through because lost_request_ is set by then.
  upload_.last_request = core_.now;
  if (behaviour_.lose_request_for == req.seq && !lost_request_) {
    lost_request_ = true;
    return;
  }
  if (behaviour_.legacy_requests) {
    core_.send(MissionRequest{req.seq, req.target_system, req.target_component, req.mission_type});
  } else {
    core_.send(req);
  }
}

// An item is taken only during an upload, with the matching type, the next expected number and the
// partner's system id, tested in that order.
void MissionServer::on_item(const Frame& f, const MissionItemInt& item) {
  if (behaviour_.silent_to_uploads) return;
  if (!upload_.active) {
    if (behaviour_.ardupilot_answers) {
      send_ack(f.sysid, f.compid, item.mission_type, MavMissionResult::ERROR);
      return;
    }
    // The ground station missed our final ack and sent its last item again.
    if (has_done_ && item.mission_type == done_type_ && item.seq + 1 == done_count_) {
      // Only the last item qualifies: after an upload of five, seq 4 is acknowledged again and seq
      // 3 is ignored.
      send_ack(f.sysid, f.compid, done_type_, MavMissionResult::ACCEPTED);
    }
    return;
  }
  if (item.mission_type != upload_.type) return;
  if (item.seq != upload_.items.size()) {
    if (behaviour_.ardupilot_answers) {
      send_ack(f.sysid, f.compid, item.mission_type, MavMissionResult::INVALID_SEQUENCE);
    } else {
      request_next();  // a duplicate or an item ahead of time: ask again for the one we need
    }
    return;
  }
  // Only the system id is compared, so another component of the same ground station may supply
  // items.
  if (f.sysid != upload_.partner_system) {
    if (behaviour_.ardupilot_answers) send_ack(f.sysid, f.compid, item.mission_type, MavMissionResult::DENIED);
    return;
  }
  // ArduPilot keeps no frame for a return to launch: it comes back as frame 0.
  if (behaviour_.ardupilot_answers && item.command == MavCmd::NAV_RETURN_TO_LAUNCH) {
    MissionItemInt kept = item;
    kept.frame = MavFrame::GLOBAL;
    upload_.items.push_back(kept);
  } else {
    upload_.items.push_back(item);
  }
  upload_.last_item = core_.now;
  // Retries are counted per item, not over the whole upload.
  upload_.retries = 0;
  // Runs before the rejection test, so in this mode a rejected upload leaves the items received so
  // far in the list.
  if (behaviour_.stores_items_at_once) store_item(upload_.items.back());
  // Rejects at the chosen item, or at the last one if that number is never reached. With
  // reject_at_item 2 the third item ends the upload.
  if (behaviour_.reject_upload &&
      (item.seq == behaviour_.reject_at_item || upload_.items.size() == upload_.count)) {
    upload_.active = false;
    send_ack(upload_.partner_system, upload_.partner_component, upload_.type, *behaviour_.reject_upload);
    return;
  }
  if (upload_.items.size() < upload_.count) {
    request_next();
    return;
  }
  finish_upload();
}

// Keeps index equal to seq: it overwrites an existing slot, or pads the list with default items up
// to seq and appends.
void MissionServer::store_item(const MissionItemInt& item) {
  auto& stored = *list(upload_.type);
  if (item.seq < stored.size()) {
    stored[item.seq] = item;
  } else {
    stored.resize(item.seq);
    stored.push_back(item);
  }
}

void MissionServer::finish_upload() {
  if (behaviour_.stores_items_at_once) {
    // The items are already in place; this cuts off what remains of a longer old list. Ten old
    // items and a new count of four leave the first four.
    list(upload_.type)->resize(upload_.count);
  } else {
    *list(upload_.type) = std::move(upload_.items);
  }
  upload_.active = false;
  // Remembered so that on_item can repeat the ack if the ground station sends its last item again.
  has_done_ = true;
  done_type_ = upload_.type;
  done_count_ = upload_.count;
  if (behaviour_.lose_final_ack) {
    // Loses one ack only; the flag clears itself, so the next completed upload is acknowledged.
    behaviour_.lose_final_ack = false;
  } else {
    send_ack(upload_.partner_system, upload_.partner_component, upload_.type, MavMissionResult::ACCEPTED);
  }
  // Comes last, so the callback already finds the new mission in the list and no upload active.
  if (done_type_ == MavMissionType::MISSION) events_.mission_replaced();
}

void MissionServer::on_request_list(const Frame& f, const MissionRequestList& m) {
  if (behaviour_.silent_to_downloads) return;
  if (behaviour_.ardupilot_answers && upload_.active) {
    send_ack(f.sysid, f.compid, m.mission_type, MavMissionResult::DENIED);  // busy receiving
    return;
  }
  if (list(m.mission_type) == nullptr) {
    send_ack(f.sysid, f.compid, m.mission_type, MavMissionResult::UNSUPPORTED);
    return;
  }
  MissionCount count;
  count.target_system = f.sysid;
  count.target_component = f.compid;
  // Uses count_of rather than the list's size, so that the home slot is announced too.
  count.count = static_cast<std::uint16_t>(count_of(m.mission_type));
  count.mission_type = m.mission_type;
  core_.send(count);
}

// Each request stands alone, so items may be fetched repeatedly and in any order. A type without a
// list is answered with INVALID_SEQUENCE here, not UNSUPPORTED as in on_request_list.
void MissionServer::on_request(const Frame& f, std::uint16_t seq, std::uint8_t type, bool as_int) {
  if (behaviour_.silent_to_downloads) return;
  if (list(type) == nullptr || seq >= count_of(type)) {
    send_ack(f.sysid, f.compid, type, MavMissionResult::INVALID_SEQUENCE);
    return;
  }
  MissionItemInt item = item_of(type, seq);
  item.target_system = f.sysid;
  item.target_component = f.compid;
  // A current flag stored with the uploaded item is not handed back.
  item.current = 0;
  if (as_int) {
    core_.send(item);
  } else {
    core_.send(to_float_item(item));
  }
}

void MissionServer::on_clear(const Frame& f, const MissionClearAll& m) {
  if (behaviour_.silent_to_uploads) return;
  const bool all = m.mission_type == MavMissionType::ALL;
  if (!all && list(m.mission_type) == nullptr) {
    send_ack(f.sysid, f.compid, m.mission_type, MavMissionResult::UNSUPPORTED);
    return;
  }
  for (std::uint8_t t = 0; t < kTypeCount; ++t) {
    if (all || t == m.mission_type) lists_[t].clear();
  }
  // Cancels a running upload of any type, even when another type's list is cleared.
  upload_.active = false;
  has_done_ = false;
  send_ack(f.sysid, f.compid, m.mission_type, MavMissionResult::ACCEPTED);
  if (all || m.mission_type == MavMissionType::MISSION) events_.mission_replaced();
}

// Times out uploads by one of two schemes: a total wait since the last accepted item, or a limited
// number of retries per item.
void MissionServer::advance() {
  if (!upload_.active) return;
  if (behaviour_.ardupilot_timeouts) {
    // Repeated requests do not move last_item, so they cannot extend this limit; only an accepted
    // item does.
    if (core_.now - upload_.last_item > kArduPilotUploadTimeout) {
      upload_.active = false;
      send_ack(upload_.partner_system, upload_.partner_component, upload_.type,
               MavMissionResult::OPERATION_CANCELLED);
    } else if (core_.now - upload_.last_request >= kArduPilotRequestRetry) {
      request_next();
    }
    return;
  }
  if (core_.now - upload_.last_request < kItemTimeout) return;
  // The retry numbered kMaxRetries is still sent; the upload is cancelled when that one times out
  // as well.
  if (++upload_.retries > kMaxRetries) {
    upload_.active = false;
    send_ack(upload_.partner_system, upload_.partner_component, upload_.type,
             MavMissionResult::OPERATION_CANCELLED);
    return;
  }
  request_next();
}

}  // namespace kestrix::sim
