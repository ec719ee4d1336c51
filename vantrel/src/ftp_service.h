#pragma once

#include <cstdint>
#include <string>

#include "clock.h"
#include "command_sender.h"
#include "component_metadata_request.h"
#include "event_sink.h"
#include "ftp_download.h"
#include "mavlink/frame.h"
#include "message_sink.h"
#include "request_message_slots.h"
#include "round_trips.h"
#include "vehicle_registry.h"

namespace vantrel {

// File downloads over MAVLink FTP and component-metadata requests, with their outcomes sent to
// the event sink. Lives on the I/O thread with the other vehicle services.
class FtpService {
  public:
    FtpService(MessageSink& sink, EventSink& events, RoundTrips& roundTrips, RequestMessageSlots& slots,
               std::uint8_t ourSystem, std::uint8_t ourComponent);

    // Throw CoreError when refused.
    void startDownload(const CommandTarget& target, std::uint64_t requestId, const std::string& path,
                       TimePoint now);
    void cancelDownload(std::uint64_t requestId, TimePoint now);
    void requestMetadata(const CommandTarget& target, TimePoint now);

    // A frame of the vehicle's autopilot; true when it belonged to these protocols alone.
    bool onFrame(const CommandTarget& from, const kestrix::mavlink::Frame& frame, TimePoint now);
    void poll(TimePoint now);
    void endVehicle(VehicleKey vehicle, std::int32_t status);
    void endAll(std::int32_t status);

  private:
    void report(std::vector<FtpReport> reports);
    void report(const std::vector<KestrixComponentMetadata>& answers);

    EventSink& _events;
    FtpDownloads _downloads;
    ComponentMetadataRequests _metadata;
};

}  // namespace vantrel
