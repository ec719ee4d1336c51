#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "clock.h"
#include "command_sender.h"
#include "kestrix_core.h"
#include "mavlink/frame.h"
#include "message_sink.h"
#include "request_message_slots.h"
#include "vehicle_registry.h"

namespace vantrel {

// Asks a vehicle's autopilot where its component metadata lies: MAV_CMD_REQUEST_MESSAGE for
// COMPONENT_METADATA, and for the older COMPONENT_INFORMATION (its general metadata) when the
// vehicle refuses that or stays silent. Each message is asked for `attempts` times on silence.
// The answer is one record: status 0 with the URI and CRC, 4 when the vehicle refused both,
// 3 when it answered neither. A new request for the same vehicle starts over. Only a refusal
// addressed to us while our request holds the vehicle's REQUEST_MESSAGE slot is taken as one.
class ComponentMetadataRequests {
  public:
    struct Settings {
        // Both messages tried in full stay within the application's 6 s wait.
        Duration retryTimeout = std::chrono::milliseconds(1000);
        int attempts = 2;
    };

    ComponentMetadataRequests(MessageSink& sink, RequestMessageSlots& slots, std::uint8_t ourSystem,
                              std::uint8_t ourComponent, Settings settings);

    void request(const CommandTarget& target, TimePoint now);
    // A frame of the vehicle's autopilot: the answer it completed, if any.
    std::vector<KestrixComponentMetadata> onFrame(const CommandTarget& from,
                                                  const kestrix::mavlink::Frame& frame, TimePoint now);
    std::vector<KestrixComponentMetadata> poll(TimePoint now);
    std::vector<KestrixComponentMetadata> endVehicle(VehicleKey vehicle, std::int32_t status);
    std::vector<KestrixComponentMetadata> endAll(std::int32_t status);

  private:
    struct Asking {
        CommandTarget target;
        bool older = false;  // asking for COMPONENT_INFORMATION
        bool sent = false;   // false: waiting for the vehicle's slot
        int attempt = 1;
        TimePoint deadline{};

        std::uint32_t message() const;
    };

    void send(Asking& asking, TimePoint now);
    // Moves on to the older message; false when there is none left.
    bool fallBack(Asking& asking, TimePoint now);
    static KestrixComponentMetadata record(const CommandTarget& target, std::int32_t status);

    MessageSink& _sink;
    RequestMessageSlots& _slots;
    std::uint8_t _ourSystem;
    std::uint8_t _ourComponent;
    Settings _settings;
    std::map<VehicleKey, Asking> _asking;
};

}  // namespace vantrel
