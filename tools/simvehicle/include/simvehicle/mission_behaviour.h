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

  bool operator==(const MissionBehaviour&) const = default;
};

}  // namespace kestrix::sim
