#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "clock.h"
#include "command_sender.h"
#include "kestrix_core.h"
#include "mavlink/frame.h"
#include "message_sink.h"
#include "round_trips.h"
#include "vehicle_registry.h"

namespace vantrel {

// How a mission transfer ended.
struct MissionOutcome {
    enum class Kind { upload, clear, download };
    Kind kind = Kind::upload;
    std::uint64_t requestId = 0;
    KestrixVehicleId vehicle{};
    std::int32_t status = KESTRIX_OK;
    std::string text;                       // why it failed; empty on success
    std::vector<KestrixMissionItem> items;  // a download's items, in order
};

// The mission protocol for the vehicles' missions (mission type MISSION), one transfer per
// vehicle at a time.
//
// Upload: MISSION_COUNT, then each item the vehicle asks for (MISSION_REQUEST_INT gets
// MISSION_ITEM_INT; the older MISSION_REQUEST gets the older MISSION_ITEM), until its MISSION_ACK.
// Clearing: MISSION_CLEAR_ALL until its MISSION_ACK. Silence makes us send our last message
// again; after `attempts` unanswered sends the transfer fails with status 3. An upload succeeds
// only on MISSION_ACK ACCEPTED after the vehicle asked for the last item.
//
// Download: MISSION_REQUEST_LIST, then MISSION_REQUEST_INT for each item in turn, and MISSION_ACK
// when all are in. Requests are repeated on silence until the download time-out (status 3).
class MissionTransfers {
  public:
    struct Settings {
        int attempts = 6;
        Duration downloadTimeout = std::chrono::seconds(30);
    };

    // `roundTrips` says how long to wait for each vehicle's answers.
    MissionTransfers(MessageSink& sink, RoundTrips& roundTrips, std::uint8_t ourSystem,
                     std::uint8_t ourComponent, Settings settings);

    // Start a transfer; throw CoreError: 5 while the vehicle has one running, 1 for items that
    // do not fit the protocol. No items: clear the vehicle's mission.
    void startUpload(const CommandTarget& target, std::vector<KestrixMissionItem> items,
                     std::uint64_t requestId, TimePoint now);
    void startDownload(const CommandTarget& target, std::uint64_t requestId, TimePoint now);

    // A frame of the vehicle's autopilot; the transfers it ended.
    std::vector<MissionOutcome> onFrame(const CommandTarget& from, const kestrix::mavlink::Frame& frame,
                                        TimePoint now);
    // Retransmissions and time-outs that are due.
    std::vector<MissionOutcome> poll(TimePoint now);
    // Ends the vehicle's transfer with `status` (it is gone, its link closed...).
    std::vector<MissionOutcome> endVehicle(VehicleKey vehicle, std::int32_t status, const std::string& text);
    // Ends every transfer with `status`.
    std::vector<MissionOutcome> endAll(std::int32_t status, const std::string& text);

    void setDownloadTimeout(Duration timeout) { _settings.downloadTimeout = timeout; }
    bool running(VehicleKey vehicle) const { return _transfers.contains(vehicle); }

  private:
    enum class Waiting { request, ack, count, item };
    struct Transfer {
        explicit Transfer(RetryTimeout& timeout) : timeout(&timeout) {}
        CommandTarget target;
        MissionOutcome::Kind kind = MissionOutcome::Kind::upload;
        std::uint64_t requestId = 0;
        TimePoint started{};
        std::vector<KestrixMissionItem> items;  // to send, or received
        std::uint16_t count = 0;                // items in the transfer
        Waiting waiting = Waiting::request;
        // Upload: the newest item asked for, sent again on silence, in the form it was asked for.
        std::optional<std::uint16_t> highestRequested;
        bool sentAsInt = true;
        TimePoint sentAt{};                 // when the exchange we wait on began
        std::vector<TimePoint> itemSentAt;  // upload: when each item went out last
        TimePoint deadline{};
        int attempt = 0;
        RetryTimeout* timeout;  // the vehicle's
    };

    void refuseWhileRunning(VehicleKey key) const;
    std::optional<MissionOutcome> onUploadFrame(Transfer& t, const kestrix::mavlink::Frame& frame,
                                                TimePoint now);
    std::optional<MissionOutcome> onDownloadFrame(Transfer& t, const kestrix::mavlink::Frame& frame,
                                                  TimePoint now);
    void answerRequest(Transfer& t, std::uint16_t seq, bool asInt, TimePoint now);
    void resend(Transfer& t, TimePoint now);
    void sendItem(Transfer& t, std::uint16_t seq, bool asInt, TimePoint now);
    void sendAck(const Transfer& t);
    void progressed(Transfer& t, TimePoint now);
    bool addressedToUs(std::uint8_t system, std::uint8_t component) const;
    MissionOutcome finish(Transfer& t, std::int32_t status, std::string text) const;

    MessageSink& _sink;
    RoundTrips& _roundTrips;
    std::uint8_t _ourSystem;
    std::uint8_t _ourComponent;
    Settings _settings;
    std::map<VehicleKey, Transfer> _transfers;
};

// Status of a MISSION_ACK that refused a transfer, and the text that names the refusal.
std::int32_t missionRefusalStatus(std::uint8_t missionResult);
std::string missionResultText(std::uint8_t missionResult);

}  // namespace vantrel
