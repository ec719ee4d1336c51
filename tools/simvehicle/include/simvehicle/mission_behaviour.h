#pragma once

#include <cstdint>
#include <optional>

namespace kestrix::sim {

// How the vehicle's mission server departs from the usual, for tests of ground stations.
struct MissionBehaviour {
  // Refuse uploads with this MAV_MISSION_RESULT once item `reject_at_item` has arrived (or the
  // last item of a shorter list); the stored mission stays as it was.
  std::optional<std::uint8_t> reject_upload;
  std::uint16_t reject_at_item = 0;
  // Ask for upload items with the older MISSION_REQUEST (answered with MISSION_ITEM).
  bool legacy_requests = false;
  // Ignore download requests (MISSION_REQUEST_LIST and item requests), while flying on.
  bool silent_to_downloads = false;
  // Ignore uploads and clears (MISSION_COUNT, items and MISSION_CLEAR_ALL), while flying on.
  bool silent_to_uploads = false;

  // ArduPilot's upload as the real autopilot runs it (all on in ardupilot()).
  // Answers out of turn as ArduPilot does: an item it did not ask for gets
  // MAV_MISSION_INVALID_SEQUENCE and the upload goes on; an item after the upload ended gets
  // MAV_MISSION_ERROR; a download asked for during an upload gets MAV_MISSION_DENIED.
  bool ardupilot_answers = false;
  // Asks again after 1 s of silence and cancels the upload (MAV_MISSION_OPERATION_CANCELLED)
  // after 8 s without an item, instead of five retries 1.5 s apart.
  bool ardupilot_timeouts = false;
  // Stores each item as it arrives: an upload that ends halfway leaves old and new items mixed.
  bool stores_items_at_once = false;
  // Warns "got MISSION_ITEM; GCS should send MISSION_ITEM_INT" for every float MISSION_ITEM.
  bool warns_of_float_items = false;

  // One-off losses on the vehicle's side: its first request for this item, and the final
  // acknowledgement of the next upload, never reach the ground station.
  std::optional<std::uint16_t> lose_request_for;
  bool lose_final_ack = false;

  // The upload of a real ArduPilot (with MISSION_REQUEST, as it asks).
  static MissionBehaviour ardupilot() {
    MissionBehaviour b;
    b.legacy_requests = true;
    b.ardupilot_answers = true;
    b.ardupilot_timeouts = true;
    b.stores_items_at_once = true;
    b.warns_of_float_items = true;
    return b;
  }

  bool operator==(const MissionBehaviour&) const = default;
};

}  // namespace kestrix::sim
