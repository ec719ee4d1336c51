#pragma once

#include "ftp_server.h"
#include "mavlink/frame.h"
#include "simvehicle/ftp_behaviour.h"
#include "vehicle_core.h"

namespace kestrix::sim {

// Answers MAV_CMD_REQUEST_MESSAGE for COMPONENT_METADATA and COMPONENT_INFORMATION with the
// location and CRC of the general metadata file the FTP server holds. A PX4 vehicle offers
// both messages, an ArduPilot vehicle neither.
class ComponentMetadataServer {
 public:
  ComponentMetadataServer(VehicleCore& core, const FtpServer& files);

  // Takes the requests for these two messages; false for every other frame.
  bool receive(const mavlink::Frame& frame);

  void set_behaviour(const ComponentMetadataBehaviour& behaviour) { behaviour_ = behaviour; }

 private:
  VehicleCore& core_;
  const FtpServer& files_;
  ComponentMetadataBehaviour behaviour_;
};

}  // namespace kestrix::sim
