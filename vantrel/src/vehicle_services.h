#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "calibration_runs.h"
#include "clock.h"
#include "control_state_assembler.h"
#include "core_settings.h"
#include "event_sink.h"
#include "ftp_service.h"
#include "kestrix_core.h"
#include "mavlink/frame.h"
#include "mavlink/param_encoding.h"
#include "message_sink.h"
#include "mission_transfer.h"
#include "param_list.h"
#include "param_write.h"
#include "request_message_slots.h"
#include "round_trips.h"
#include "vehicle_info.h"
#include "vehicle_registry.h"

namespace vantrel {

// How a mission upload or clear ended, for the caller waiting on it.
struct UploadResult {
    std::int32_t status = KESTRIX_OK;
    std::string text;
};

// The protocols a vehicle is served with beyond telemetry and commands: mission transfers,
// parameters, its identity and its controller state. Lives on the I/O thread with the
// endpoint, which hands it the frames of each vehicle's autopilot and the ticks; outcomes go to
// the event sink, except an upload's, which goes to whoever waits on it.
class VehicleServices {
  public:
    using Log = std::function<void(const std::string&)>;

    VehicleServices(MessageSink& sink, EventSink& events, const CoreSettings& settings, Log log);
    ~VehicleServices() { close(); }
    VehicleServices(const VehicleServices&) = delete;
    VehicleServices& operator=(const VehicleServices&) = delete;

    // Requests for a vehicle the caller has checked. Each throws CoreError when refused.
    std::future<UploadResult> startMissionUpload(const Vehicle& vehicle,
                                                 std::vector<KestrixMissionItem> items,
                                                 std::uint64_t requestId, TimePoint now);
    void startMissionDownload(const Vehicle& vehicle, std::uint64_t requestId, TimePoint now);
    void requestParamList(const Vehicle& vehicle, TimePoint now);
    void writeParam(const Vehicle& vehicle, const std::string& name, double value, std::uint8_t type,
                    TimePoint now);
    void requestVehicleInfo(const Vehicle& vehicle, TimePoint now);
    KestrixVehicleInfo vehicleInfo(const Vehicle& vehicle) const;
    // File downloads and component metadata; throws CoreError (8) once closed.
    FtpService& ftp() {
        requireOpen();
        return _ftp;
    }

    // Sensor calibrations, one at a time per vehicle; each throws CoreError when refused.
    void startCalibration(const Vehicle& vehicle, const KestrixCalibrationRequest& request, TimePoint now);
    void continueCalibration(const Vehicle& vehicle, TimePoint now);
    void cancelCalibration(const Vehicle& vehicle, TimePoint now);
    // The vehicle has not been heard for long: its calibration, if any, ends as a lost link.
    void endCalibration(VehicleKey vehicle);
    // A whole status text of a known vehicle: PX4 tells a calibration's progress in them.
    void onStatusText(const KestrixStatusText& text, TimePoint now);

    // A frame of the vehicle's autopilot; true when it belonged to these protocols alone.
    bool onFrame(const Vehicle& vehicle, const kestrix::mavlink::Frame& frame, TimePoint now);
    // Who asks each vehicle for a message with MAV_CMD_REQUEST_MESSAGE; every asker takes turns.
    RequestMessageSlots& requestMessages() { return _requestMessages; }
    void poll(TimePoint now);
    // The vehicle is gone: its transfers end with `status` and `why`.
    void endVehicle(VehicleKey vehicle, std::int32_t status, const std::string& why);
    // Ends everything with status 8 and refuses what comes after (the core is closing).
    void close();

    void setMissionDownloadTimeout(Duration timeout) { _missions.setDownloadTimeout(timeout); }
    void setMissionTimeouts(Duration item, Duration other) { _missions.setTimeouts(item, other); }

  private:
    void requireOpen() const;
    bool dispatch(const Vehicle& vehicle, const kestrix::mavlink::Frame& frame, TimePoint now);
    // How the vehicle carries integer parameters, as far as its identity tells.
    kestrix::mavlink::ParamEncoding paramEncoding(const Vehicle& vehicle) const;
    void report(std::vector<MissionOutcome> outcomes);
    void report(const std::vector<KestrixParamListResult>& results);
    void report(const std::vector<KestrixParamWriteResult>& results);
    void report(const CalibrationRun::Events& events);

    MessageSink& _sink;
    EventSink& _events;
    std::uint8_t _gcsSystem;
    std::uint8_t _gcsComponent;
    Log _log;
    bool _closed = false;
    RoundTrips _roundTrips;
    RequestMessageSlots _requestMessages;
    MissionTransfers _missions;
    ParamDownloads _paramLists;
    ParamWrites _paramWrites;
    VehicleIdentities _identities;
    FtpService _ftp;
    ControlStateAssembler _controlStates;
    std::map<VehicleKey, std::promise<UploadResult>> _uploads;
    Calibrations _calibrations;
};

}  // namespace vantrel
