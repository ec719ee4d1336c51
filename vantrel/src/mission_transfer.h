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
// Upload: MISSION_COUNT, then each item the vehicle asks for, always as MISSION_ITEM_INT (also
// for the older MISSION_REQUEST: the float item would move waypoints by up to a metre). The
// vehicle drives the upload: an item goes out only when asked for, requests for lower items are
// followed, and out-of-sequence answers (MAV_MISSION_INVALID_SEQUENCE) do not end it. It
// succeeds on MISSION_ACK ACCEPTED after the vehicle asked for the last item. When that
// acknowledgement does not come (or an ambiguous error answers the last item), the mission is
// read back: success only when the vehicle holds exactly what was sent.
// Clearing: MISSION_CLEAR_ALL until its MISSION_ACK.
//
// Download: MISSION_REQUEST_LIST, then MISSION_REQUEST_INT for each item in turn, and MISSION_ACK
// when all are in.
//
// Every exchange waits the protocol's time-out (an item asked for: `itemTimeout`; anything else:
// `timeout`; longer on a link whose round trips are longer) and is tried `retries` more times.
// A download, a read-back, and an upload (beyond `timeout` per item) end after `downloadTimeout`
// whatever the vehicle sends.
// A frame that does not fit where the transfer stands (another count, an item or request out
// of turn, an acceptance before the last item) is left unanswered: it belongs to an earlier one.
class MissionTransfers {
  public:
    struct Settings {
        int retries = 5;
        Duration itemTimeout = std::chrono::milliseconds(250);
        Duration timeout = std::chrono::milliseconds(1500);
        Duration downloadTimeout = std::chrono::seconds(30);
    };

    // `roundTrips` says how long each vehicle's answers take.
    MissionTransfers(MessageSink& sink, RoundTrips& roundTrips, std::uint8_t ourSystem,
                     std::uint8_t ourComponent, Settings settings);

    // Start a transfer; throw CoreError: 5 while the vehicle has one running, 1 for items that
    // do not fit the protocol. No items: clear the vehicle's mission. `arduPilot`: the vehicle
    // keeps its own home as item 0 (a read-back does not compare it) and stores each item as it
    // arrives (an upload that fails halfway may have changed its mission).
    void startUpload(const CommandTarget& target, std::vector<KestrixMissionItem> items,
                     std::uint64_t requestId, TimePoint now, bool arduPilot = false);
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
    void setTimeouts(Duration item, Duration other) {
        _settings.itemTimeout = item;
        _settings.timeout = other;
    }
    bool running(VehicleKey vehicle) const { return _transfers.contains(vehicle); }

  private:
    enum class Waiting { request, ack, count, item };
    struct Transfer {
        explicit Transfer(RetryTimeout& timeout) : timeout(&timeout) {}
        CommandTarget target;
        MissionOutcome::Kind kind = MissionOutcome::Kind::upload;
        std::uint64_t requestId = 0;
        TimePoint started{};
        std::vector<KestrixMissionItem> items;     // upload: to send
        std::vector<KestrixMissionItem> received;  // download or read-back: what the vehicle holds
        std::uint16_t vehicleCount = 0;            // download or read-back: the vehicle's count
        Waiting waiting = Waiting::request;
        bool readingBack = false;  // upload: the final acknowledgement did not come
        TimePoint readBackStarted{};
        bool arduPilot = false;
        // Upload: the highest item the vehicle asked for (it never skips one), and the last.
        std::optional<std::uint16_t> highestRequested;
        std::uint16_t lastRequested = 0;
        // Upload: the request answered last, to tell a copy of it made by the link.
        std::optional<std::pair<std::uint8_t, std::uint16_t>> lastRequest;  // frame seq, item seq
        TimePoint sentAt{};  // when the exchange we wait on began
        TimePoint deadline{};
        int retry = 0;
        RetryTimeout* timeout;  // the vehicle's round trips
    };

    void refuseWhileRunning(VehicleKey key) const;
    std::optional<MissionOutcome> onUploadFrame(Transfer& t, const kestrix::mavlink::Frame& frame,
                                                TimePoint now);
    std::optional<MissionOutcome> onDownloadFrame(Transfer& t, const kestrix::mavlink::Frame& frame,
                                                  TimePoint now);
    std::optional<MissionOutcome> onRequest(Transfer& t, const kestrix::mavlink::Frame& frame, TimePoint now);
    std::optional<MissionOutcome> onTimeout(Transfer& t, TimePoint now);
    std::optional<MissionOutcome> downloaded(Transfer& t);
    void startReadBack(Transfer& t, TimePoint now);
    void restartDownload(Transfer& t, TimePoint now);
    std::string uploadFailure(const Transfer& t, std::string text) const;
    void resend(Transfer& t, TimePoint now);
    void expect(Transfer& t, Duration wait, TimePoint now);
    void sendItem(const Transfer& t, std::uint16_t seq);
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
