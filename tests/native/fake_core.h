#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kestrix_core.h"
#include "native/kestrix_core_bindings.h"

namespace kestrix::test {

// A stand-in for the core behind the facade: it logs the lifecycle and set-callback calls,
// answers with programmed statuses, keeps the installed callbacks so a test can call them as
// the core would, and counts the releases of every record it handed out. Functions it does not
// override fail as functions missing from the library.
class FakeCore : public KestrixCoreBindings {
  public:
    explicit FakeCore(std::uint32_t abiWord = 0x00000013) : abiWord(abiWord) {}
    ~FakeCore() override;

    std::uint32_t abiWord;
    KestrixHandle* const handle = reinterpret_cast<KestrixHandle*>(&_handleStorage);

    // "kestrix_create", "kestrix_destroy", "kestrix_telemetry_set_callback set" / "... remove", ...
    std::vector<std::string> calls;
    // Status to answer per entry of `calls` (missing: 0).
    std::map<std::string, std::int32_t> statuses;
    // Entries of `calls` that throw instead, as a function missing from the library would.
    std::set<std::string> missing;
    // What kestrix_last_error_message reports, per handle (null: the failed-create text).
    std::map<KestrixHandle*, std::string> errorTexts;

    // What was installed, as the core would hold it.
    KestrixLinkStatusCallback link = nullptr;
    KestrixTelemetryCallback telemetry = nullptr;
    KestrixFlightModeCallback flightMode = nullptr;
    KestrixCommandAckCallback commandAck = nullptr;
    KestrixStatusTextCallback statusText = nullptr;
    KestrixCalibrationCallback calibration = nullptr;
    KestrixMissionDownloadCallback missionDownload = nullptr;
    KestrixParamValueCallback paramValue = nullptr;
    KestrixParamListCallback paramList = nullptr;
    KestrixParamWriteCallback paramWrite = nullptr;
    KestrixVehicleInfoCallback vehicleInfo = nullptr;
    KestrixRcChannelsCallback rcChannels = nullptr;
    KestrixFtpCallback ftp = nullptr;
    KestrixComponentMetadataCallback componentMetadata = nullptr;
    KestrixControlStateCallback controlState = nullptr;
    KestrixSysHealthCallback sysHealth = nullptr;
    KestrixEventCallback event = nullptr;
    KestrixAdsbCallback adsb = nullptr;
    bool userPointerWasNull = true;

    // Requests as the core received them; statuses and missing apply as to every call.
    struct SentCommand {
        KestrixVehicleId vehicle;
        KestrixCommand command;
    };
    struct SentMode {
        KestrixVehicleId vehicle;
        std::uint32_t customMode;
    };
    std::vector<KestrixLinkConfig> linkConfigs;
    std::uint8_t nextLinkId = 0;  // handed out by the next accepted connect, then counted up
    std::vector<int> disconnectedLinks;
    std::vector<SentCommand> commands;
    std::vector<SentMode> modeChanges;
    std::vector<KestrixVehicleId> modeListQueries;
    // What kestrix_flight_mode_list answers, with the size-query protocol.
    std::vector<KestrixFlightModeOption> modeList;

    // Mission uploads (and clears) as the core received them, from whichever thread called.
    struct SentMission {
        KestrixVehicleId vehicle;
        bool itemsWereNull;
        std::vector<KestrixMissionItem> items;
        std::uint32_t count;
        std::uint64_t requestId;
        std::thread::id thread;
    };
    struct SentDownload {
        KestrixVehicleId vehicle;
        std::uint64_t requestId;
    };
    struct SentParamWrite {
        KestrixVehicleId vehicle;
        std::string name;
        double value;
        std::int32_t type;
    };
    // Runs inside kestrix_mission_upload, on the calling thread, before it answers.
    std::function<void()> duringMissionUpload;
    std::vector<SentDownload> missionDownloads;
    std::vector<KestrixVehicleId> paramListRequests;
    std::vector<SentParamWrite> paramWrites;
    std::vector<KestrixVehicleId> vehicleInfoRequests;
    std::vector<KestrixVehicleId> vehicleInfoQueries;
    struct SentActuatorTest {
        KestrixVehicleId vehicle;
        KestrixActuatorTest test;
    };
    struct SentAutotune {
        KestrixVehicleId vehicle;
        std::uint64_t requestId;
    };
    struct SentStreamRequest {
        KestrixVehicleId vehicle;
        std::int32_t stream;
    };
    std::vector<SentActuatorTest> actuatorTests;
    std::vector<SentAutotune> autotuneRequests;
    std::vector<SentStreamRequest> streamRequests;
    struct SentFtpDownload {
        KestrixVehicleId vehicle;
        std::uint64_t requestId;
        std::string path;
    };
    std::vector<SentFtpDownload> ftpDownloads;
    std::vector<std::uint64_t> ftpCancels;
    std::vector<KestrixVehicleId> metadataRequests;
    // What kestrix_vehicle_info_get fills in (the vehicle field is the query's).
    KestrixVehicleInfo knownVehicleInfo{};
    // The threads that asked kestrix_last_error_message, in order.
    std::vector<std::thread::id> errorQueryThreads;
    std::vector<SentMission> missionUploads() const;

    // A zero-filled record owned by the fake (never reused, so releases can be counted).
    void* allocate(std::size_t size);
    template <typename Record>
    Record* newRecord() {
        return static_cast<Record*>(allocate(sizeof(Record)));
    }
    int releasesOf(const void* record) const;
    int totalReleases() const;
    int count(const std::string& call) const;
    // Calls whose name starts with `prefix`, in order.
    std::vector<std::string> callsStartingWith(const std::string& prefix) const;

    std::uint32_t kestrixAbiVersion() override { return abiWord; }
    std::int32_t kestrixConfigInit(KestrixConfig* config) override;
    std::int32_t kestrixCreate(const KestrixConfig* config, KestrixHandle** handle) override;
    std::int32_t kestrixDestroy(KestrixHandle* handle) override;
    std::int32_t kestrixLastErrorMessage(KestrixHandle* handle, char* buffer, std::uint32_t capacity,
                                         std::uint32_t* length) override;
    void kestrixFreeBuffer(void* buffer) override;

    std::int32_t kestrixLinkConnect(KestrixHandle*, const KestrixLinkConfig* config,
                                    std::uint8_t* linkId) override;
    std::int32_t kestrixLinkDisconnect(KestrixHandle*, std::uint8_t linkId) override;
    std::int32_t kestrixCommandSend(KestrixHandle*, const KestrixVehicleId* vehicle,
                                    const KestrixCommand* command) override;
    std::int32_t kestrixFlightModeSend(KestrixHandle*, const KestrixVehicleId* vehicle,
                                       std::uint32_t customMode) override;
    std::int32_t kestrixFlightModeList(KestrixHandle*, const KestrixVehicleId* vehicle,
                                       KestrixFlightModeOption* buffer, std::uint32_t capacity,
                                       std::uint32_t* count) override;
    std::int32_t kestrixMissionUpload(KestrixHandle*, const KestrixVehicleId* vehicle, const KestrixMissionItem* items,
                                      std::uint32_t count, std::uint64_t requestId) override;
    std::int32_t kestrixMissionDownload(KestrixHandle*, const KestrixVehicleId* vehicle,
                                        std::uint64_t requestId) override;
    std::int32_t kestrixParamRequestList(KestrixHandle*, const KestrixVehicleId* vehicle) override;
    std::int32_t kestrixParamWrite(KestrixHandle*, const KestrixVehicleId* vehicle, const char* name, double value,
                                   std::int32_t type) override;
    std::int32_t kestrixVehicleInfoRequest(KestrixHandle*, const KestrixVehicleId* vehicle) override;
    std::int32_t kestrixVehicleInfoGet(KestrixHandle*, const KestrixVehicleId* vehicle,
                                       KestrixVehicleInfo* out) override;
    std::int32_t kestrixFtpDownload(KestrixHandle*, const KestrixVehicleId* vehicle, std::uint64_t requestId,
                                    const char* path) override;
    std::int32_t kestrixFtpCancel(KestrixHandle*, std::uint64_t requestId) override;
    std::int32_t kestrixComponentMetadataRequest(KestrixHandle*, const KestrixVehicleId* vehicle) override;
    std::int32_t kestrixActuatorTest(KestrixHandle*, const KestrixVehicleId* vehicle,
                                     const KestrixActuatorTest* test) override;
    std::int32_t kestrixAutotuneRequest(KestrixHandle*, const KestrixVehicleId* vehicle,
                                        std::uint64_t requestId) override;
    std::int32_t kestrixControlStateRequestStream(KestrixHandle*, const KestrixVehicleId* vehicle,
                                                  std::int32_t stream) override;

    std::int32_t kestrixLinkSetEventCallback(KestrixHandle*, KestrixLinkStatusCallback, void*) override;
    std::int32_t kestrixTelemetrySetCallback(KestrixHandle*, KestrixTelemetryCallback, void*) override;
    std::int32_t kestrixFlightModeSetCallback(KestrixHandle*, KestrixFlightModeCallback, void*) override;
    std::int32_t kestrixCommandSetAckCallback(KestrixHandle*, KestrixCommandAckCallback, void*) override;
    std::int32_t kestrixStatusTextSetCallback(KestrixHandle*, KestrixStatusTextCallback, void*) override;
    std::int32_t kestrixCalibrationSetCallback(KestrixHandle*, KestrixCalibrationCallback, void*) override;
    std::int32_t kestrixMissionSetDownloadCallback(KestrixHandle*, KestrixMissionDownloadCallback,
                                                   void*) override;
    std::int32_t kestrixParamSetValueCallback(KestrixHandle*, KestrixParamValueCallback, void*) override;
    std::int32_t kestrixParamSetListCallback(KestrixHandle*, KestrixParamListCallback, void*) override;
    std::int32_t kestrixParamSetWriteCallback(KestrixHandle*, KestrixParamWriteCallback, void*) override;
    std::int32_t kestrixVehicleInfoSetCallback(KestrixHandle*, KestrixVehicleInfoCallback, void*) override;
    std::int32_t kestrixRcChannelsSetCallback(KestrixHandle*, KestrixRcChannelsCallback, void*) override;
    std::int32_t kestrixFtpSetCallback(KestrixHandle*, KestrixFtpCallback, void*) override;
    std::int32_t kestrixComponentMetadataSetCallback(KestrixHandle*, KestrixComponentMetadataCallback,
                                                     void*) override;
    std::int32_t kestrixControlStateSetCallback(KestrixHandle*, KestrixControlStateCallback, void*) override;
    std::int32_t kestrixSysHealthSetCallback(KestrixHandle*, KestrixSysHealthCallback, void*) override;
    std::int32_t kestrixEventSetCallback(KestrixHandle*, KestrixEventCallback, void*) override;
    std::int32_t kestrixAdsbSetCallback(KestrixHandle*, KestrixAdsbCallback, void*) override;

  private:
    template <typename Fn>
    std::int32_t setCallback(const char* name, Fn& slot, Fn fn, void* user);
    std::int32_t answer(const std::string& call);

    // Mission uploads run on a worker thread while the event loop goes on calling.
    mutable std::recursive_mutex _mutex;
    std::vector<SentMission> _missionUploads;
    int _handleStorage = 0;
    std::deque<std::vector<unsigned char>> _records;
    std::map<const void*, int> _releases;
};

}  // namespace kestrix::test
