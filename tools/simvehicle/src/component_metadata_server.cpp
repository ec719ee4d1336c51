/*
 * Answers requests for the two component metadata messages with an ack and, if the message is
 * offered, a reply naming the general metadata file and its CRC. The behaviour settings decide
 * between answering, refusing and staying silent; the file itself is only looked up in the FTP
 * server for its CRC.
 */
#include "component_metadata_server.h"

#include <algorithm>
#include <string>

#include "mavlink/enums.h"
#include "mavlink/messages.h"

namespace kestrix::sim {

using namespace mavlink;

ComponentMetadataServer::ComponentMetadataServer(VehicleCore& core, const FtpServer& files)
    : core_(core), files_(files) {
  // Only a starting value: a later set_behaviour() replaces it whatever the autopilot.
  if (core_.config.autopilot != Autopilot::px4) behaviour_ = ComponentMetadataBehaviour{false, false, false};
}

bool ComponentMetadataServer::receive(const Frame& f) {
  if (f.msgid != CommandLong::kId) return false;
  const auto m = *f.decode<CommandLong>();
  const auto message = static_cast<std::uint32_t>(m.param1);
  if (m.command != MavCmd::REQUEST_MESSAGE ||
      (message != ComponentMetadata::kId && message != ComponentInformation::kId)) {
    // False leaves other commands, including REQUEST_MESSAGE for other messages, to another
    // handler.
    return false;
  }
  if (!core_.addressed_to_us(m.target_system, m.target_component)) return false;
  // The request counts as taken although no ack goes out, so the requester runs into its timeout.
  if (behaviour_.silent) return true;
  const bool offered = message == ComponentMetadata::kId ? behaviour_.metadata : behaviour_.information;
  CommandAck ack;
  ack.command = m.command;
  ack.result = offered ? MavResult::ACCEPTED : MavResult::UNSUPPORTED;
  ack.target_system = f.sysid;
  ack.target_component = f.compid;
  core_.send(ack);
  if (!offered) return true;
  // A missing file does not stop the reply; it goes out with a CRC of 0.
  const auto* general = files_.file(std::string(kGeneralMetadataPath));
  // Over the decompressed JSON, as PX4 reports it; not over the file it serves.
  const std::uint32_t crc = general ? px4_general_metadata_crc(*general) : 0;
  std::array<char, 100> uri{};
  // The array starts zeroed, so a URI shorter than 100 characters ends in a zero byte, and a
  // longer one is cut.
  std::copy_n(kGeneralMetadataUri.begin(), std::min(kGeneralMetadataUri.size(), uri.size()), uri.begin());
  if (message == ComponentMetadata::kId) {
    ComponentMetadata reply;
    reply.time_boot_ms = core_.time_boot_ms();
    reply.file_crc = crc;
    reply.uri = uri;
    core_.send(reply);
  } else {
    ComponentInformation reply;
    reply.time_boot_ms = core_.time_boot_ms();
    reply.general_metadata_file_crc = crc;
    reply.general_metadata_uri = uri;
    core_.send(reply);
  }
  return true;
}

}  // namespace kestrix::sim
