/*
 * Plays the core for the facade's tests: a request stores its arguments, and answer() logs the
 * call by name and picks the result the test programmed for it. Callback setters go the same way
 * and then keep the function pointer, which the test calls itself to deliver a record. Such
 * records come from allocate(), and kestrixFreeBuffer() counts each return by address, so a test
 * can tell a leaked record from one released twice. Program statuses, missing functions and hooks
 * before the call they should affect.
 */
#include "fake_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace kestrix::test {

FakeCore::~FakeCore() = default;

// Logs the call before deciding its result, so calls that fail or throw are counted too. A throw
// wins over a programmed status.
std::int32_t FakeCore::answer(const std::string& call) {
    std::lock_guard lock(_mutex);
    calls.push_back(call);
    if (missing.count(call) != 0) {
        // Cuts the " set" or " remove" suffix, so "kestrix_ftp_set_callback set" is reported under
        // the bare function name. Without a space, find() gives npos and the whole name stays.
        throw std::invalid_argument("undefined symbol: " + call.substr(0, call.find(' ')));
    }
    const auto it = statuses.find(call);
    return it == statuses.end() ? 0 : it->second;
}

// Each record has its own buffer, which lives until the fake is destroyed. Pointers stay valid as
// more records are added, and a test can still read a record after its release.
void* FakeCore::allocate(std::size_t size) { return _records.emplace_back(size, 0).data(); }

// 0 means the record was never given back, and 2 means it was released twice.
int FakeCore::releasesOf(const void* record) const {
    const auto it = _releases.find(record);
    return it == _releases.end() ? 0 : it->second;
}

// Adds up releases, not records: one record released once and another released twice give 3.
int FakeCore::totalReleases() const {
    int total = 0;
    for (const auto& [record, n] : _releases) {
        total += n;
    }
    return total;
}

// Compares whole entries, so a callback setter must be counted with its " set" or " remove"
// suffix.
int FakeCore::count(const std::string& call) const {
    std::lock_guard lock(_mutex);
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

std::vector<std::string> FakeCore::callsStartingWith(const std::string& prefix) const {
    std::lock_guard lock(_mutex);
    std::vector<std::string> out;
    for (const auto& call : calls) {
        // rfind with position 0 can only match at the start of the entry, so it tests the prefix
        // without searching the rest.
        if (call.rfind(prefix, 0) == 0) {
            out.push_back(call);
        }
    }
    return out;
}

// Fills in defaults only on success; a failing status leaves the config as the caller had it.
std::int32_t FakeCore::kestrixConfigInit(KestrixConfig* config) {
    const std::int32_t status = answer("kestrix_config_init");
    if (status == 0) {
        config->struct_size = sizeof(KestrixConfig);
        config->log_level = 4;
        config->max_vehicles = 7;
    }
    return status;
}

std::int32_t FakeCore::kestrixCreate(const KestrixConfig* config, KestrixHandle** out) {
    const std::int32_t status = answer("kestrix_create");
    // The struct size and the logged values are checked even when the create is programmed to
    // fail.
    EXPECT_EQ(config->struct_size, sizeof(KestrixConfig));
    std::int32_t logLevel = 0;
    std::uint16_t maxVehicles = 0;
    // Reads the two values at fixed byte offsets instead of through the fields, so the test sees
    // the memory layout the caller really passed. Copying with memcpy avoids any alignment demand.
    std::memcpy(&logLevel, reinterpret_cast<const char*>(config) + 8, sizeof logLevel);
    std::memcpy(&maxVehicles, reinterpret_cast<const char*>(config) + 18, sizeof maxVehicles);
    // Adds a second entry after "kestrix_create". If the defaults from kestrixConfigInit() arrive
    // unchanged at these offsets, it reads "config 4 7".
    calls.push_back("config " + std::to_string(logLevel) + " " + std::to_string(maxVehicles));
    if (status == 0) {
        *out = handle;
    }
    return status;
}

std::int32_t FakeCore::kestrixDestroy(KestrixHandle*) { return answer("kestrix_destroy"); }

// Follows the size-query protocol: a null buffer only gets the length, and a second call fetches
// the text. It bypasses answer(), so it leaves no entry in calls and takes no programmed status.
std::int32_t FakeCore::kestrixLastErrorMessage(KestrixHandle* h, char* buffer, std::uint32_t capacity,
                                               std::uint32_t* length) {
    std::lock_guard lock(_mutex);
    errorQueryThreads.push_back(std::this_thread::get_id());
    const auto found = errorTexts.find(h);
    const std::string text = found == errorTexts.end() ? std::string() : found->second;
    // The length includes the terminating zero, so "abc" needs 4 bytes, while no text needs 0
    // rather than 1.
    const auto needed = text.empty() ? 0u : static_cast<std::uint32_t>(text.size() + 1);
    *length = needed;
    if (buffer == nullptr) {
        return 0;
    }
    // The length is already written here, so a caller whose buffer is too small learns the size to
    // retry with.
    if (capacity < needed) {
        return 6;
    }
    std::memcpy(buffer, text.c_str(), needed);
    return 0;
}

// Only counts the release and frees no memory. A null pointer is logged as a call but not as a
// release.
void FakeCore::kestrixFreeBuffer(void* buffer) {
    std::lock_guard lock(_mutex);
    calls.push_back("kestrix_free_buffer");
    if (buffer != nullptr) {
        ++_releases[buffer];
    }
}

std::int32_t FakeCore::kestrixLinkConnect(KestrixHandle*, const KestrixLinkConfig* config,
                                          std::uint8_t* linkId) {
    const std::int32_t status = answer("kestrix_link_connect");
    // Stored after answer(), so a refused connect is kept here but one that throws as missing is
    // not.
    linkConfigs.push_back(*config);
    // Only an accepted connect uses up an id: accept, refuse, accept hands out 0 and then 1.
    if (status == 0) {
        *linkId = nextLinkId++;
    }
    return status;
}

std::int32_t FakeCore::kestrixLinkDisconnect(KestrixHandle*, std::uint8_t linkId) {
    // Stored before answer(), so the request is visible even when the call fails or throws. The
    // requests below that store first behave the same way.
    disconnectedLinks.push_back(linkId);
    return answer("kestrix_link_disconnect");
}

std::int32_t FakeCore::kestrixCommandSend(KestrixHandle*, const KestrixVehicleId* vehicle,
                                          const KestrixCommand* command) {
    // Copies both structs, so the test can inspect them after the caller's own are gone. Neither
    // pointer may be null.
    commands.push_back({*vehicle, *command});
    return answer("kestrix_command_send");
}

std::int32_t FakeCore::kestrixActuatorTest(KestrixHandle*, const KestrixVehicleId* vehicle,
                                           const KestrixActuatorTest* test) {
    actuatorTests.push_back({*vehicle, *test});
    return answer("kestrix_actuator_test");
}

std::int32_t FakeCore::kestrixAutotuneRequest(KestrixHandle*, const KestrixVehicleId* vehicle,
                                              std::uint64_t requestId) {
    autotuneRequests.push_back({*vehicle, requestId});
    return answer("kestrix_autotune_request");
}

std::int32_t FakeCore::kestrixControlStateRequestStream(KestrixHandle*, const KestrixVehicleId* vehicle,
                                                        std::int32_t stream) {
    streamRequests.push_back({*vehicle, stream});
    return answer("kestrix_control_state_request_stream");
}

std::int32_t FakeCore::kestrixFlightModeSend(KestrixHandle*, const KestrixVehicleId* vehicle,
                                             std::uint32_t customMode) {
    modeChanges.push_back({*vehicle, customMode});
    return answer("kestrix_flight_mode_send");
}

std::int32_t FakeCore::kestrixFlightModeList(KestrixHandle*, const KestrixVehicleId* vehicle,
                                             KestrixFlightModeOption* buffer, std::uint32_t capacity,
                                             std::uint32_t* count) {
    // Counts every call, so a size query followed by a fetch leaves two entries.
    modeListQueries.push_back(*vehicle);
    const std::int32_t status = answer("kestrix_flight_mode_list");
    // On failure the caller's count stays untouched.
    if (status != 0) {
        return status;
    }
    *count = static_cast<std::uint32_t>(modeList.size());
    if (buffer == nullptr) {
        return 0;
    }
    // With three modes and room for two, nothing is copied, but count already says 3.
    if (capacity < modeList.size()) {
        return 6;
    }
    std::copy(modeList.begin(), modeList.end(), buffer);
    return 0;
}

// Returns a copy taken under the lock, so a test can look at it while another thread is uploading.
std::vector<FakeCore::SentMission> FakeCore::missionUploads() const {
    std::lock_guard lock(_mutex);
    return _missionUploads;
}

std::int32_t FakeCore::kestrixMissionUpload(KestrixHandle*, const KestrixVehicleId* vehicle,
                                            const KestrixMissionItem* items, std::uint32_t count,
                                            std::uint64_t requestId) {
    // Notes whether items was null, because a null pointer and an empty list both end up as an
    // empty vector. The count is kept as passed.
    SentMission sent{*vehicle, items == nullptr, {}, count, requestId, std::this_thread::get_id()};
    if (items != nullptr) {
        sent.items.assign(items, items + count);
    }
    {
        // The lock covers only the append. The hook below runs without it, so it may wait while
        // other threads go on calling the fake.
        std::lock_guard lock(_mutex);
        _missionUploads.push_back(std::move(sent));
    }
    // At this point the upload is already in missionUploads(), but its name is not yet in calls.
    if (duringMissionUpload) {
        duringMissionUpload();
    }
    return answer("kestrix_mission_upload");
}

std::int32_t FakeCore::kestrixMissionDownload(KestrixHandle*, const KestrixVehicleId* vehicle,
                                              std::uint64_t requestId) {
    missionDownloads.push_back({*vehicle, requestId});
    return answer("kestrix_mission_download");
}

std::int32_t FakeCore::kestrixFtpDownload(KestrixHandle*, const KestrixVehicleId* vehicle, std::uint64_t requestId,
                                          const char* path) {
    // The path is copied into a string, so it must be non-null and zero-terminated.
    ftpDownloads.push_back({*vehicle, requestId, path});
    return answer("kestrix_ftp_download");
}

std::int32_t FakeCore::kestrixFtpCancel(KestrixHandle*, std::uint64_t requestId) {
    ftpCancels.push_back(requestId);
    return answer("kestrix_ftp_cancel");
}

std::int32_t FakeCore::kestrixComponentMetadataRequest(KestrixHandle*, const KestrixVehicleId* vehicle) {
    metadataRequests.push_back(*vehicle);
    return answer("kestrix_component_metadata_request");
}

std::int32_t FakeCore::kestrixParamRequestList(KestrixHandle*, const KestrixVehicleId* vehicle) {
    paramListRequests.push_back(*vehicle);
    return answer("kestrix_param_request_list");
}

std::int32_t FakeCore::kestrixParamWrite(KestrixHandle*, const KestrixVehicleId* vehicle, const char* name,
                                         double value, std::int32_t type) {
    paramWrites.push_back({*vehicle, name, value, type});
    return answer("kestrix_param_write");
}

std::int32_t FakeCore::kestrixVehicleInfoRequest(KestrixHandle*, const KestrixVehicleId* vehicle) {
    vehicleInfoRequests.push_back(*vehicle);
    return answer("kestrix_vehicle_info_request");
}

std::int32_t FakeCore::kestrixVehicleInfoGet(KestrixHandle*, const KestrixVehicleId* vehicle,
                                             KestrixVehicleInfo* out) {
    vehicleInfoQueries.push_back(*vehicle);
    const std::int32_t status = answer("kestrix_vehicle_info_get");
    if (status == 0) {
        *out = knownVehicleInfo;
        // Must follow the copy of the whole struct, which would otherwise overwrite the queried
        // vehicle with the one in knownVehicleInfo.
        out->vehicle = *vehicle;
    }
    return status;
}

// Shared body of all callback setters. Fn is deduced from both the slot and the function, so
// pairing a callback with a slot of another type does not compile.
template <typename Fn>
std::int32_t FakeCore::setCallback(const char* name, Fn& slot, Fn fn, void* user) {
    if (user != nullptr) {
        // Never set back to true here, so one non-null user pointer in any setter call stays
        // visible.
        userPointerWasNull = false;
    }
    // The suffix gives installing and removing separate entries, so a test can let one succeed and
    // the other fail.
    const std::int32_t status = answer(std::string(name) + (fn ? " set" : " remove"));
    // A refused install keeps the previous callback, while a removal clears the slot whatever
    // status it returns. If answer() throws, the slot is unchanged in both cases.
    if (status == 0 || fn == nullptr) {
        slot = fn;
    }
    return status;
}

// Generates one setter override per callback. The name is plain text that the compiler cannot
// check against the method, and it must match the keys tests use in statuses and missing.
#define FAKE_SET_CALLBACK(method, name, Type, slot)                      \
    std::int32_t FakeCore::method(KestrixHandle*, Type fn, void* user) { \
        return setCallback(name, slot, fn, user);                        \
    }
FAKE_SET_CALLBACK(kestrixLinkSetEventCallback, "kestrix_link_set_event_callback", KestrixLinkStatusCallback,
                  link)
FAKE_SET_CALLBACK(kestrixTelemetrySetCallback, "kestrix_telemetry_set_callback", KestrixTelemetryCallback,
                  telemetry)
FAKE_SET_CALLBACK(kestrixFlightModeSetCallback, "kestrix_flight_mode_set_callback", KestrixFlightModeCallback,
                  flightMode)
FAKE_SET_CALLBACK(kestrixCommandSetAckCallback, "kestrix_command_set_ack_callback", KestrixCommandAckCallback,
                  commandAck)
FAKE_SET_CALLBACK(kestrixStatusTextSetCallback, "kestrix_status_text_set_callback", KestrixStatusTextCallback,
                  statusText)
FAKE_SET_CALLBACK(kestrixCalibrationSetCallback, "kestrix_calibration_set_callback",
                  KestrixCalibrationCallback, calibration)
FAKE_SET_CALLBACK(kestrixMissionSetDownloadCallback, "kestrix_mission_set_download_callback",
                  KestrixMissionDownloadCallback, missionDownload)
FAKE_SET_CALLBACK(kestrixParamSetValueCallback, "kestrix_param_set_value_callback", KestrixParamValueCallback,
                  paramValue)
FAKE_SET_CALLBACK(kestrixParamSetListCallback, "kestrix_param_set_list_callback", KestrixParamListCallback,
                  paramList)
FAKE_SET_CALLBACK(kestrixParamSetWriteCallback, "kestrix_param_set_write_callback", KestrixParamWriteCallback,
                  paramWrite)
FAKE_SET_CALLBACK(kestrixVehicleInfoSetCallback, "kestrix_vehicle_info_set_callback",
                  KestrixVehicleInfoCallback, vehicleInfo)
FAKE_SET_CALLBACK(kestrixRcChannelsSetCallback, "kestrix_rc_channels_set_callback", KestrixRcChannelsCallback,
                  rcChannels)
FAKE_SET_CALLBACK(kestrixFtpSetCallback, "kestrix_ftp_set_callback", KestrixFtpCallback, ftp)
FAKE_SET_CALLBACK(kestrixComponentMetadataSetCallback, "kestrix_component_metadata_set_callback",
                  KestrixComponentMetadataCallback, componentMetadata)
FAKE_SET_CALLBACK(kestrixControlStateSetCallback, "kestrix_control_state_set_callback",
                  KestrixControlStateCallback, controlState)
FAKE_SET_CALLBACK(kestrixSysHealthSetCallback, "kestrix_sys_health_set_callback", KestrixSysHealthCallback,
                  sysHealth)
FAKE_SET_CALLBACK(kestrixEventSetCallback, "kestrix_event_set_callback", KestrixEventCallback, event)
FAKE_SET_CALLBACK(kestrixAdsbSetCallback, "kestrix_adsb_set_callback", KestrixAdsbCallback, adsb)
#undef FAKE_SET_CALLBACK

}  // namespace kestrix::test
