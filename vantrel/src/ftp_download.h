#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "clock.h"
#include "command_sender.h"
#include "ftp_payload.h"
#include "kestrix_core.h"
#include "mavlink/messages.h"
#include "message_sink.h"
#include "round_trips.h"
#include "vehicle_registry.h"

namespace vantrel {

// One FTP event for the application: the head, and the file behind it in a successful end.
struct FtpReport {
    KestrixFtpEvent head{};
    std::vector<std::uint8_t> data;
};

// MAVLink FTP downloads of one file each, one per vehicle at a time.
//
// OpenFileRO gives the size and a session. The file then comes in bursts (BurstReadFile: the
// vehicle streams the file from an offset until it says the burst is complete), and what a
// burst left out is read again: holes with ReadFile, a missing tail with a new burst. A vehicle
// that does not know bursts is read with ReadFile alone. TerminateSession closes the session
// at the end, whatever the outcome, and is asked again until the vehicle confirms: a vehicle
// with few sessions would otherwise refuse the next download. Each request is sent again with
// the same sequence number on silence (the vehicle then repeats its answer), up to `attempts`
// times.
//
// Progress is reported once the size is known and at every further percent; the end event
// carries the whole file on success, the vehicle's error code on a refusal (status 4), status
// 3 on silence, 6 for a file above KESTRIX_FTP_MAX_FILE_SIZE and 9 when memory is short.
class FtpDownloads {
  public:
    struct Settings {
        int attempts = 6;
    };

    FtpDownloads(MessageSink& sink, RoundTrips& roundTrips, Settings settings);

    // Sends OpenFileRO; throws CoreError: 5 while the vehicle has a download running, 1 for a
    // request id in use.
    void start(const CommandTarget& target, std::uint64_t requestId, const std::string& path, TimePoint now);
    // Stops a download; its end event (status 8) is returned. Throws CoreError (1) for an id
    // that names no running download.
    std::vector<FtpReport> cancel(std::uint64_t requestId, TimePoint now);
    bool running(VehicleKey vehicle) const;

    std::vector<FtpReport> onFrame(const CommandTarget& from,
                                   const kestrix::mavlink::FileTransferProtocol& message, TimePoint now);
    std::vector<FtpReport> poll(TimePoint now);
    std::vector<FtpReport> endVehicle(VehicleKey vehicle, std::int32_t status);
    std::vector<FtpReport> endAll(std::int32_t status);

  private:
    enum class Phase { opening, bursting, reading };

    struct Download {
        CommandTarget target;
        std::uint64_t requestId = 0;
        RetryTimeout* timeout = nullptr;  // the vehicle's
        Phase phase = Phase::opening;
        ftp::Payload request;  // the one awaiting its answer (sent again as it is)
        TimePoint sentAt{};
        TimePoint deadline{};
        int attempts = 1;
        bool burstHeard = false;  // the current burst has brought data
        TimePoint lastPacket{};
        Duration longestGap{};    // between two packets of a burst
        bool plainReads = false;  // the vehicle refused bursts
        std::uint8_t session = 0;
        bool sessionOpen = false;
        std::uint32_t total = 0;
        std::vector<std::uint8_t> data;
        std::vector<bool> received;  // by byte
        std::uint32_t done = 0;
        std::uint32_t firstMissing = 0;  // every byte below it has come
        int reportedPercent = -1;
    };

    void transmit(const CommandTarget& target, const ftp::Payload& payload);
    void send(Download& d, const ftp::Payload& request, TimePoint now);
    void sendAgain(Download& d, TimePoint now);
    std::uint16_t nextSeq(VehicleKey vehicle);
    // Closes the vehicle's session; `now` absent when nobody waits for the confirmation.
    void terminate(Download& d, std::optional<TimePoint> now);
    // What to ask for next once an answer or a burst is in: true when the file is complete.
    bool next(Download& d, TimePoint now);
    void store(Download& d, std::uint32_t offset, std::span<const std::uint8_t> bytes);
    // The vehicle says the file ends at `offset`, earlier than it announced.
    static void shorten(Download& d, std::uint32_t offset);
    bool answers(const Download& d, const ftp::Payload& reply) const;
    void progress(Download& d, std::vector<FtpReport>& out);
    // An event of `kind` with the download's id, vehicle and byte counts.
    static FtpReport event(const Download& d, std::int32_t kind);

    FtpReport end(Download& d, std::int32_t status, std::uint8_t nak = 0, std::uint8_t nakDetail = 0);
    FtpReport finish(Download& d, TimePoint now);

    // Returns true when the download ended (the caller erases it).
    bool onReply(Download& d, const ftp::Payload& reply, TimePoint now, std::vector<FtpReport>& out);

    MessageSink& _sink;
    RoundTrips& _roundTrips;
    Settings _settings;
    std::map<std::uint64_t, Download> _downloads;  // by request id
    std::map<VehicleKey, std::uint16_t> _seq;      // the vehicle's last sequence number
    struct Closing {
        CommandTarget target;
        ftp::Payload request;
        TimePoint deadline{};
        int attempts = 1;
    };
    std::vector<Closing> _closing;  // sessions whose closing the vehicle has not confirmed
};

}  // namespace vantrel
