#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "clock.h"
#include "command_sender.h"
#include "kestrix_core.h"
#include "mavlink/messages.h"
#include "message_sink.h"
#include "round_trips.h"
#include "vehicle_registry.h"

namespace vantrel {

// Downloads of every parameter of a vehicle, one per vehicle at a time.
//
// PARAM_REQUEST_LIST starts the vehicle's stream of PARAM_VALUEs, each with its index and the
// count. When the stream pauses for longer than its gaps and a round trip suggest, the indexes
// still missing are read one by one with PARAM_REQUEST_READ, a few at a time, each asked for
// again on silence. The download ends complete (status 0) once every index up to the count has
// arrived, or with status 3 when the vehicle leaves the list request or an index unanswered
// `attempts` times and has sent nothing new for `silence` (a radio fade shorter than that only
// delays it).
class ParamDownloads {
  public:
    struct Settings {
        int attempts = 6;
        std::size_t window = 8;  // reads in flight at once
        Duration silence = std::chrono::seconds(10);
    };

    // `roundTrips` says how long to wait for each vehicle's answers.
    ParamDownloads(MessageSink& sink, RoundTrips& roundTrips, Settings settings);

    // Sends PARAM_REQUEST_LIST; throws CoreError (5) while the vehicle's download runs.
    void start(const CommandTarget& target, TimePoint now);
    bool running(VehicleKey vehicle) const { return _downloads.contains(vehicle); }

    // A PARAM_VALUE from the vehicle's autopilot; the downloads it completed.
    std::vector<KestrixParamListResult> onValue(const CommandTarget& from,
                                                const kestrix::mavlink::ParamValue& value, TimePoint now);
    // Re-requests and time-outs that are due.
    std::vector<KestrixParamListResult> poll(TimePoint now);
    std::vector<KestrixParamListResult> endVehicle(VehicleKey vehicle, std::int32_t status);
    std::vector<KestrixParamListResult> endAll(std::int32_t status);

  private:
    struct Read {
        TimePoint sentAt{};
        TimePoint deadline{};
        int attempts = 1;
    };
    struct Download {
        explicit Download(RetryTimeout& timeout) : timeout(&timeout) {}
        CommandTarget target;
        std::uint16_t total = 0;     // 0 until the first value says
        std::vector<bool> received;  // by index
        std::size_t receivedCount = 0;
        bool streaming = false;  // a value has come
        bool fetching = false;   // reading what the stream left out
        TimePoint requestedAt{};
        TimePoint deadline{};  // for the list request
        int listAttempts = 1;
        TimePoint lastValue{};
        Duration longestGap{};  // between two values of the stream
        std::map<std::uint16_t, Read> reads;
        // Reads go out in rising index order: every missing index below this one is being read.
        std::uint32_t nextRead = 0;
        RetryTimeout* timeout;  // the vehicle's
    };

    void requestList(const Download& d);
    void read(Download& d, std::uint16_t index, TimePoint now);
    void fillWindow(Download& d, TimePoint now);
    Duration pauseLimit(const Download& d) const;
    KestrixParamListResult result(const Download& d, std::int32_t status) const;

    MessageSink& _sink;
    RoundTrips& _roundTrips;
    Settings _settings;
    std::map<VehicleKey, Download> _downloads;
};

}  // namespace vantrel
