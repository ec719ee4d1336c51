// The 44 functions of the C interface. Each one checks its arguments, then hands the work to
// the core instance; no exception leaves this file.
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "actuator_commands.h"
#include "autotune_request.h"
#include "call_guard.h"
#include "control_state_streams.h"
#include "core_error.h"
#include "core_instance.h"
#include "core_settings.h"
#include "kestrix_core.h"
#include "last_error.h"
#include "mavlink/enums.h"
#include "mission_items.h"
#include "param_values.h"
#include "records.h"
#include "request_checks.h"

using vantrel::Endpoint;
using vantrel::fail;
using vantrel::guardCall;
using vantrel::withHandle;

namespace {

// Shared body of the callback setters. The member pointer picks the slot of the core's Callbacks
// to fill, and Fn is deduced from both the slot and the callback, so a callback of the wrong
// signature for its slot does not compile. The callback is not checked for null here; it goes to
// the slot as given.
template <typename Fn>
std::int32_t setCallback(KestrixHandle* handle, const char* function, vantrel::CallbackSlot<Fn> vantrel::Callbacks::*slot,
                         Fn callback, void* user) {
    // Callback and user pointer go into the slot in one call because they belong together: a new
    // callback run with the old user pointer would get the wrong context. This happens on the
    // calling thread, not through onIo.
    return withHandle(handle, function, [&](KestrixHandle& core) {
        (core.callbacks().*slot).set(callback, user);
        return KESTRIX_OK;
    });
}

// Runs work(endpoint, vehicle) on the I/O thread for a vehicle the core talks to; status 2 for
// one it does not know.
template <typename Work>
auto onVehicle(KestrixHandle& core, const KestrixVehicleId* vehicle, Work&& work) {
    // The lookup runs inside the same I/O thread call as the work, so the Vehicle reference is
    // used where the endpoint lives and must not be kept after the lambda. If the lookup fails,
    // work does not run. The lambdas capture by reference, which holds because onIo returns after
    // the work is done, with its result.
    return core.onIo([&](Endpoint& endpoint) {
        return work(endpoint, endpoint.requireVehicle(vehicle, KESTRIX_ERR_NOT_CONNECTED));
    });
}

}  // namespace

extern "C" {

// ---- lifecycle -------------------------------------------------------------------------------

uint32_t kestrix_abi_version(void) { return KESTRIX_ABI_VERSION; }

// Works without a core, so guardCall gets no handle. The defaults are written straight into the
// caller's record, which can then be changed and passed to kestrix_create.
int32_t kestrix_config_init(KestrixConfig* config) {
    return guardCall(nullptr, [&] {
        vantrel::requireNonNull(config, "kestrix_config_init: config");
        vantrel::CoreSettings::writeDefaults(*config);
        return KESTRIX_OK;
    });
}

// Turns a configuration into a running core. The caller owns the handle and gives it back with
// kestrix_destroy. On failure there is no handle to ask for the text, so it is read by calling
// kestrix_last_error_message with a null handle.
int32_t kestrix_create(const KestrixConfig* config, KestrixHandle** handle) {
    return guardCall(nullptr, [&] {
        // The slot is checked and cleared before the configuration is looked at, so after a
        // failure in the later steps the caller finds null there and not an old or random pointer.
        vantrel::requireNonNull(handle, "kestrix_create: handle slot");
        *handle = nullptr;
        vantrel::requireNonNull(config, "kestrix_create: config");
        // Settings are made outside the try block below, so a bad configuration keeps its own
        // status and is not reported as a thread that could not start.
        const auto settings = vantrel::CoreSettings::fromConfig(*config);
        // The standard library reports a thread it cannot start as std::system_error. If the
        // constructor throws, new gives the memory back and the assignment does not happen, so the
        // slot stays null.
        try {
            *handle = new KestrixHandle(settings);
        } catch (const std::system_error& e) {
            fail(KESTRIX_ERR_INTERNAL, std::string("could not start the core's I/O thread: ") + e.what());
        }
        return KESTRIX_OK;
    });
}

// Ends the core that kestrix_create made. The handle is dead once this succeeds, and no other call
// may use it.
int32_t kestrix_destroy(KestrixHandle* handle) {
    return withHandle(handle, "kestrix_destroy", [&](KestrixHandle& core) {
        // Callbacks run on the I/O thread, which belongs to the core. Deleting the core from there
        // would destroy the object that the running thread is still working in.
        if (core.io().isCurrentThread()) {
            fail(KESTRIX_ERR_INVALID_STATE, "kestrix_destroy must not be called from a core callback");
        }
        // Pairs with the new in kestrix_create. From here on the lambda must not touch core, which
        // is why it returns a plain constant.
        delete &core;
        return KESTRIX_OK;
    });
}

// Copies out the latest error text, usually in two calls: a null buffer asks for the size, then a
// buffer of that size gets the text. The length counts the terminator: for a text of 5 characters
// it is 6, and a buffer of 4 gets the too-small status with length 6 and is left unwritten.
int32_t kestrix_last_error_message(KestrixHandle* handle, char* buffer, uint32_t capacity, uint32_t* length) {
    // Reports its own misuse by status only: writing a text would replace the one asked for.
    if (length == nullptr || (buffer == nullptr && capacity != 0)) {
        return KESTRIX_ERR_INVALID_ARGUMENT;
    }
    // Copying the text can run out of memory, and an exception must not cross into C code, so it
    // becomes a status here.
    try {
        // With no handle, the text comes from detachedError, which serves calls that have no core,
        // such as a failed kestrix_create. The text is held in a local so that the size and the
        // bytes below belong to the same message even if another one is recorded meanwhile.
        const std::string text = handle != nullptr ? handle->lastError().get() : vantrel::detachedError();
        // No text gives 0 and not 1, so the caller can tell that there is nothing to fetch.
        const auto needed = text.empty() ? 0u : static_cast<uint32_t>(text.size() + 1);
        // The check at the top lets a null buffer through only with capacity 0, so this is purely
        // a question for the size and counts as success.
        if (buffer == nullptr) {
            *length = needed;
            return KESTRIX_OK;
        }
        if (needed > capacity) {
            *length = needed;
            return KESTRIX_ERR_BUFFER_TOO_SMALL;
        }
        if (needed == 0) {
            buffer[0] = '\0';
        } else {
            // needed includes the terminator, which c_str() provides, so the buffer ends up as a
            // complete C string.
            std::memcpy(buffer, text.c_str(), needed);
        }
        *length = needed;
        return KESTRIX_OK;
    } catch (...) {
        return KESTRIX_ERR_NO_MEMORY;
    }
}

void kestrix_free_buffer(void* buffer) { vantrel::releaseRecord(buffer); }

// ---- links -----------------------------------------------------------------------------------

int32_t kestrix_link_connect(KestrixHandle* handle, const KestrixLinkConfig* config, uint8_t* link_id) {
    return withHandle(handle, "kestrix_link_connect", [&](KestrixHandle& core) {
        // Both arguments are checked before anything is opened. If a null id slot were found only
        // afterwards, a link would be open whose number the caller never learns. The slot is
        // written only when openLink succeeds.
        vantrel::checkLinkConfig(config);
        vantrel::requireNonNull(link_id, "link id slot");
        *link_id = core.onIo([&](Endpoint& endpoint) { return endpoint.openLink(*config); });
        return KESTRIX_OK;
    });
}

int32_t kestrix_link_disconnect(KestrixHandle* handle, uint8_t link_id) {
    return withHandle(handle, "kestrix_link_disconnect", [&](KestrixHandle& core) {
        // The link number is not checked on this side; closeLink judges it on the I/O thread,
        // where the endpoint keeps its links.
        core.onIo([&](Endpoint& endpoint) { endpoint.closeLink(link_id); });
        return KESTRIX_OK;
    });
}

// Callbacks are set for the core as a whole, not per link or vehicle. The setters therefore take
// no vehicle and can be called before one has been heard.
int32_t kestrix_link_set_event_callback(KestrixHandle* handle, KestrixLinkStatusCallback callback, void* user) {
    return setCallback(handle, "kestrix_link_set_event_callback", &vantrel::Callbacks::link, callback, user);
}

// ---- telemetry and flight modes ----------------------------------------------------------------

int32_t kestrix_telemetry_set_callback(KestrixHandle* handle, KestrixTelemetryCallback callback, void* user) {
    return setCallback(handle, "kestrix_telemetry_set_callback", &vantrel::Callbacks::telemetry, callback, user);
}

int32_t kestrix_flight_mode_set_callback(KestrixHandle* handle, KestrixFlightModeCallback callback, void* user) {
    return setCallback(handle, "kestrix_flight_mode_set_callback", &vantrel::Callbacks::flightMode, callback, user);
}

// Fills the buffer with the vehicle's modes and reports how many there are. For 8 modes, a null
// buffer with capacity 0 gives count 8 and success, while a buffer for 5 gives count 8 and the
// too-small status, so the caller can size a second call.
int32_t kestrix_flight_mode_list(KestrixHandle* handle, const KestrixVehicleId* vehicle,
                                 KestrixFlightModeOption* buffer, uint32_t capacity, uint32_t* count) {
    return withHandle(handle, "kestrix_flight_mode_list", [&](KestrixHandle& core) {
        vantrel::requireNonNull(count, "count slot");
        // A null buffer is allowed only as a question for the count. With a capacity it would make
        // the core write through null.
        if (buffer == nullptr && capacity != 0) {
            fail(KESTRIX_ERR_INVALID_ARGUMENT, "buffer must not be null when capacity is " + std::to_string(capacity));
        }
        // The modes of a vehicle are known once its autopilot is.
        const std::uint32_t modes =
            core.onIo([&](Endpoint& endpoint) { return endpoint.listFlightModes(vehicle, buffer, capacity); });
        *count = modes;
        // The count is already stored, so the caller learns the size needed although the call
        // fails. recordError leaves the text for kestrix_last_error_message and lets the function
        // return its status without throwing.
        if (buffer != nullptr && modes > capacity) {
            vantrel::recordError(&core, "the vehicle has " + std::to_string(modes) +
                                            " flight modes but the buffer holds " + std::to_string(capacity));
            return KESTRIX_ERR_BUFFER_TOO_SMALL;
        }
        return KESTRIX_OK;
    });
}

int32_t kestrix_flight_mode_send(KestrixHandle* handle, const KestrixVehicleId* vehicle, uint32_t custom_mode) {
    return withHandle(handle, "kestrix_flight_mode_send", [&](KestrixHandle& core) {
        // The vehicle id goes to the endpoint as it came, not through onVehicle, so sendFlightMode
        // does its own lookup. custom_mode is not checked on this side.
        core.onIo([&](Endpoint& endpoint) { endpoint.sendFlightMode(vehicle, custom_mode); });
        return KESTRIX_OK;
    });
}

// ---- commands --------------------------------------------------------------------------------

int32_t kestrix_command_send(KestrixHandle* handle, const KestrixVehicleId* vehicle, const KestrixCommand* command) {
    return withHandle(handle, "kestrix_command_send", [&](KestrixHandle& core) {
        // Must come before the I/O call, because the lambda dereferences command. Success of this
        // function means that the command was handed over; what the vehicle says about it arrives
        // through the ack callback.
        vantrel::checkCommand(command);
        core.onIo([&](Endpoint& endpoint) { endpoint.sendCommand(vehicle, *command); });
        return KESTRIX_OK;
    });
}

int32_t kestrix_command_set_ack_callback(KestrixHandle* handle, KestrixCommandAckCallback callback, void* user) {
    return setCallback(handle, "kestrix_command_set_ack_callback", &vantrel::Callbacks::commandAck, callback, user);
}

int32_t kestrix_actuator_test(KestrixHandle* handle, const KestrixVehicleId* vehicle, const KestrixActuatorTest* test) {
    return withHandle(handle, "kestrix_actuator_test", [&](KestrixHandle& core) {
        vantrel::checkActuatorTest(test);
        onVehicle(core, vehicle, [&](Endpoint& endpoint, const vantrel::Vehicle& target) {
            // The request is built inside the lambda because its form depends on the vehicle's
            // autopilot, which is known only after the lookup. The sender gets the current time
            // along with it.
            endpoint.commands().start(vantrel::commandTargetOf(target),
                                      vantrel::actuatorTestRequest(*test, target.mavAutopilot), vantrel::Clock::now());
        });
        return KESTRIX_OK;
    });
}

int32_t kestrix_autotune_request(KestrixHandle* handle, const KestrixVehicleId* vehicle, uint64_t request_id) {
    return withHandle(handle, "kestrix_autotune_request", [&](KestrixHandle& core) {
        // Checked on the calling thread, so a bad id is refused before any vehicle is looked up or
        // any command sent. The id then travels inside the request.
        vantrel::checkRequestId(request_id);
        onVehicle(core, vehicle, [&](Endpoint& endpoint, const vantrel::Vehicle& target) {
            endpoint.commands().start(vantrel::commandTargetOf(target), vantrel::autotuneRequest(request_id),
                                      vantrel::Clock::now());
        });
        return KESTRIX_OK;
    });
}

// ---- status texts and calibration ------------------------------------------------------------

int32_t kestrix_status_text_set_callback(KestrixHandle* handle, KestrixStatusTextCallback callback, void* user) {
    return setCallback(handle, "kestrix_status_text_set_callback", &vantrel::Callbacks::statusText, callback, user);
}

int32_t kestrix_calibration_set_callback(KestrixHandle* handle, KestrixCalibrationCallback callback, void* user) {
    return setCallback(handle, "kestrix_calibration_set_callback", &vantrel::Callbacks::calibration, callback, user);
}

int32_t kestrix_calibration_start(KestrixHandle* handle, const KestrixVehicleId* vehicle,
                                  const KestrixCalibrationRequest* request) {
    return withHandle(handle, "kestrix_calibration_start", [&](KestrixHandle& core) -> int32_t {
        // The lambda dereferences request on the I/O thread, so the record is checked first. The
        // call returns once the calibration has been started, and the application follows it
        // through the calibration callback.
        vantrel::checkCalibrationRequest(request);
        onVehicle(core, vehicle, [&](Endpoint& endpoint, const vantrel::Vehicle& target) {
            endpoint.services().startCalibration(target, *request, vantrel::Clock::now());
        });
        return KESTRIX_OK;
    });
}

// Takes no request id: the vehicle alone tells which calibration is meant.
int32_t kestrix_calibration_continue(KestrixHandle* handle, const KestrixVehicleId* vehicle) {
    return withHandle(handle, "kestrix_calibration_continue", [&](KestrixHandle& core) -> int32_t {
        onVehicle(core, vehicle, [&](Endpoint& endpoint, const vantrel::Vehicle& target) {
            endpoint.services().continueCalibration(target, vantrel::Clock::now());
        });
        return KESTRIX_OK;
    });
}

// Finds the calibration by its vehicle, as kestrix_calibration_continue does. This differs from
// kestrix_ftp_cancel, which goes by request id and takes no vehicle.
int32_t kestrix_calibration_cancel(KestrixHandle* handle, const KestrixVehicleId* vehicle) {
    return withHandle(handle, "kestrix_calibration_cancel", [&](KestrixHandle& core) -> int32_t {
        onVehicle(core, vehicle, [&](Endpoint& endpoint, const vantrel::Vehicle& target) {
            endpoint.services().cancelCalibration(target, vantrel::Clock::now());
        });
        return KESTRIX_OK;
    });
}

// ---- missions --------------------------------------------------------------------------------

// The one call that waits for the vehicle: it returns when the vehicle has taken the mission (or
// cleared it, for no items), or with the status and text of the failure. Made from a worker
// thread of the application; never from a callback, which runs on the core's own thread.
int32_t kestrix_mission_upload(KestrixHandle* handle, const KestrixVehicleId* vehicle, const KestrixMissionItem* items,
                               uint32_t count, uint64_t request_id) {
    // The pass below reads the handle outside withHandle, so a null handle has to be sorted out
    // first. It is sent through withHandle to be reported like in the other functions, and the
    // lambda is there just to complete the call.
    if (handle == nullptr) {
        return withHandle(handle, "kestrix_mission_upload", [](KestrixHandle&) { return KESTRIX_OK; });
    }
    // Declared outside withHandle, so it is held until withHandle has returned, including the time
    // in which a failure is turned into status and text.
    const vantrel::BlockingCalls::Pass pass(handle->blockingCalls());
    return withHandle(handle, "kestrix_mission_upload", [&](KestrixHandle& core) -> int32_t {
        // The I/O thread has to process the vehicle's answers. If it waited here for the result,
        // those answers would never be handled and the wait would not end.
        if (core.io().isCurrentThread()) {
            fail(KESTRIX_ERR_INVALID_STATE,
                 "kestrix_mission_upload waits for the vehicle and must not be called from a core callback");
        }
        vantrel::checkRequestId(request_id);
        vantrel::checkMissionItems(items, count);
        vantrel::checkMissionCount(count);
        // The upload goes on after onVehicle has returned, so it gets its own copy of the items.
        // The copy comes after the checks because it reads the caller's array. With count 0 the
        // range is empty and so is the list.
        std::vector<KestrixMissionItem> list(items, items + count);
        // The I/O thread only starts the upload. What comes back is a handle to its later result,
        // not the result itself.
        auto done = onVehicle(core, vehicle, [&](Endpoint& endpoint, const vantrel::Vehicle& target) {
            return endpoint.services().startMissionUpload(target, std::move(list), request_id, vantrel::Clock::now());
        });
        // The wait is on the calling thread, outside onVehicle, which leaves the I/O thread free
        // to exchange the mission messages.
        const vantrel::UploadResult result = done.get();
        // The upload ends on another thread, so its failure comes back as data. It is thrown again
        // here to give this call its status and text.
        if (result.status != KESTRIX_OK) {
            fail(result.status, result.text);
        }
        return KESTRIX_OK;
    });
}

// Unlike the upload, this returns as soon as the download has started. Items or failure come later
// through the download callback, with the same request id so that the application can match them.
int32_t kestrix_mission_download(KestrixHandle* handle, const KestrixVehicleId* vehicle, uint64_t request_id) {
    return withHandle(handle, "kestrix_mission_download", [&](KestrixHandle& core) {
        vantrel::checkRequestId(request_id);
        onVehicle(core, vehicle, [&](Endpoint& endpoint, const vantrel::Vehicle& target) {
            endpoint.services().startMissionDownload(target, request_id, vantrel::Clock::now());
        });
        return KESTRIX_OK;
    });
}

int32_t kestrix_mission_set_download_callback(KestrixHandle* handle, KestrixMissionDownloadCallback callback,
                                              void* user) {
    return setCallback(handle, "kestrix_mission_set_download_callback", &vantrel::Callbacks::missionDownload, callback,
                       user);
}

// ---- parameters and vehicle identity ---------------------------------------------------------

int32_t kestrix_param_set_value_callback(KestrixHandle* handle, KestrixParamValueCallback callback, void* user) {
    return setCallback(handle, "kestrix_param_set_value_callback", &vantrel::Callbacks::paramValue, callback, user);
}

int32_t kestrix_param_set_list_callback(KestrixHandle* handle, KestrixParamListCallback callback, void* user) {
    return setCallback(handle, "kestrix_param_set_list_callback", &vantrel::Callbacks::paramList, callback, user);
}

int32_t kestrix_param_set_write_callback(KestrixHandle* handle, KestrixParamWriteCallback callback, void* user) {
    return setCallback(handle, "kestrix_param_set_write_callback", &vantrel::Callbacks::paramWrite, callback, user);
}

// Returns once the request is under way. The parameters arrive through the value and list
// callbacks, not through this call.
int32_t kestrix_param_request_list(KestrixHandle* handle, const KestrixVehicleId* vehicle) {
    return withHandle(handle, "kestrix_param_request_list", [&](KestrixHandle& core) {
        onVehicle(core, vehicle, [&](Endpoint& endpoint, const vantrel::Vehicle& target) {
            endpoint.services().requestParamList(target, vantrel::Clock::now());
        });
        return KESTRIX_OK;
    });
}

int32_t kestrix_param_write(KestrixHandle* handle, const KestrixVehicleId* vehicle, const char* name, double value,
                            int32_t type) {
    return withHandle(handle, "kestrix_param_write", [&](KestrixHandle& core) {
        // Name and type come first, because the value is judged against the type, which must be
        // known to be valid by then.
        vantrel::checkParamWrite(name, type);
        vantrel::checkParamValue(value, type);
        // Built only after the check, since making a std::string from a null pointer is undefined.
        const std::string text(name);
        onVehicle(core, vehicle, [&](Endpoint& endpoint, const vantrel::Vehicle& target) {
            // The type is narrowed to one byte only here. The checks above see the full number,
            // because after narrowing 265 would look like 9.
            endpoint.services().writeParam(target, text, value, static_cast<std::uint8_t>(type), vantrel::Clock::now());
        });
        return KESTRIX_OK;
    });
}

int32_t kestrix_vehicle_info_set_callback(KestrixHandle* handle, KestrixVehicleInfoCallback callback, void* user) {
    return setCallback(handle, "kestrix_vehicle_info_set_callback", &vantrel::Callbacks::vehicleInfo, callback, user);
}

int32_t kestrix_vehicle_info_request(KestrixHandle* handle, const KestrixVehicleId* vehicle) {
    return withHandle(handle, "kestrix_vehicle_info_request", [&](KestrixHandle& core) {
        onVehicle(core, vehicle, [&](Endpoint& endpoint, const vantrel::Vehicle& target) {
            endpoint.services().requestVehicleInfo(target, vantrel::Clock::now());
        });
        return KESTRIX_OK;
    });
}

// Returns the vehicle's info record at once, where kestrix_vehicle_info_request starts an
// exchange. The caller's record is assigned only on success and keeps its contents on failure.
int32_t kestrix_vehicle_info_get(KestrixHandle* handle, const KestrixVehicleId* vehicle, KestrixVehicleInfo* out) {
    return withHandle(handle, "kestrix_vehicle_info_get", [&](KestrixHandle& core) {
        // Uses onIo directly and not onVehicle, because an unknown vehicle is reported here as an
        // invalid state and not as not connected.
        vantrel::requireNonNull(out, "vehicle info record");
        *out = core.onIo([&](Endpoint& endpoint) {
            return endpoint.services().vehicleInfo(endpoint.requireVehicle(vehicle, KESTRIX_ERR_INVALID_STATE));
        });
        return KESTRIX_OK;
    });
}

// ---- RC channels -----------------------------------------------------------------------------

int32_t kestrix_rc_channels_set_callback(KestrixHandle* handle, KestrixRcChannelsCallback callback, void* user) {
    return setCallback(handle, "kestrix_rc_channels_set_callback", &vantrel::Callbacks::rcChannels, callback, user);
}

// ---- file transfer and component metadata ----------------------------------------------------

int32_t kestrix_ftp_set_callback(KestrixHandle* handle, KestrixFtpCallback callback, void* user) {
    return setCallback(handle, "kestrix_ftp_set_callback", &vantrel::Callbacks::ftp, callback, user);
}

int32_t kestrix_ftp_download(KestrixHandle* handle, const KestrixVehicleId* vehicle, uint64_t request_id,
                             const char* path) {
    return withHandle(handle, "kestrix_ftp_download", [&](KestrixHandle& core) -> int32_t {
        vantrel::checkRequestId(request_id);
        vantrel::checkFtpPath(path);
        // The path must have passed its check before it is copied, as a null pointer cannot become
        // a string. The string lives until onIo has returned, which covers the whole lambda.
        const std::string text(path);
        onVehicle(core, vehicle, [&](Endpoint& endpoint, const vantrel::Vehicle& target) {
            endpoint.services().ftp().startDownload(vantrel::commandTargetOf(target), request_id, text,
                                                    vantrel::Clock::now());
        });
        return KESTRIX_OK;
    });
}

int32_t kestrix_ftp_cancel(KestrixHandle* handle, uint64_t request_id) {
    return withHandle(handle, "kestrix_ftp_cancel", [&](KestrixHandle& core) -> int32_t {
        // No vehicle is named, so there is nothing for onVehicle to look up; the request id given
        // to kestrix_ftp_download is enough to find the transfer.
        core.onIo([&](Endpoint& endpoint) {
            endpoint.services().ftp().cancelDownload(request_id, vantrel::Clock::now());
        });
        return KESTRIX_OK;
    });
}

int32_t kestrix_component_metadata_set_callback(KestrixHandle* handle, KestrixComponentMetadataCallback callback,
                                                void* user) {
    return setCallback(handle, "kestrix_component_metadata_set_callback", &vantrel::Callbacks::componentMetadata,
                       callback, user);
}

int32_t kestrix_component_metadata_request(KestrixHandle* handle, const KestrixVehicleId* vehicle) {
    return withHandle(handle, "kestrix_component_metadata_request", [&](KestrixHandle& core) -> int32_t {
        // Uses the same ftp() service as file downloads, but carries no request id, so a request
        // is tied to its vehicle alone.
        onVehicle(core, vehicle, [&](Endpoint& endpoint, const vantrel::Vehicle& target) {
            endpoint.services().ftp().requestMetadata(vantrel::commandTargetOf(target),
                                                      vantrel::Clock::now());
        });
        return KESTRIX_OK;
    });
}

// ---- controller state ------------------------------------------------------------------------

int32_t kestrix_control_state_set_callback(KestrixHandle* handle, KestrixControlStateCallback callback, void* user) {
    return setCallback(handle, "kestrix_control_state_set_callback", &vantrel::Callbacks::controlState, callback,
                       user);
}

int32_t kestrix_control_state_request_stream(KestrixHandle* handle, const KestrixVehicleId* vehicle, int32_t stream) {
    return withHandle(handle, "kestrix_control_state_request_stream", [&](KestrixHandle& core) {
        // Checked before anything is superseded, so a wrong stream number leaves the requests
        // already waiting as they are.
        vantrel::checkControlStream(stream);
        onVehicle(core, vehicle, [&](Endpoint& endpoint, const vantrel::Vehicle& target) {
            vantrel::CommandSender& commands = endpoint.commands();
            // A newer selection replaces the interval requests still waiting for their answers.
            commands.supersede(target.key, kestrix::mavlink::MavCmd::SET_MESSAGE_INTERVAL);
            // One stream choice becomes a list of commands, each started on its own. supersede has
            // to run before this loop: it selects by vehicle and command, so afterwards it would
            // hit the new requests too. The elements are moved out, so the list must not be used
            // again.
            for (vantrel::CommandRequest& request : vantrel::controlStreamRequests(stream)) {
                commands.start(vantrel::commandTargetOf(target), std::move(request), vantrel::Clock::now());
            }
        });
        return KESTRIX_OK;
    });
}

// ---- system health, events, ADS-B ------------------------------------------------------------

int32_t kestrix_sys_health_set_callback(KestrixHandle* handle, KestrixSysHealthCallback callback, void* user) {
    return setCallback(handle, "kestrix_sys_health_set_callback", &vantrel::Callbacks::sysHealth, callback, user);
}

int32_t kestrix_event_set_callback(KestrixHandle* handle, KestrixEventCallback callback, void* user) {
    return setCallback(handle, "kestrix_event_set_callback", &vantrel::Callbacks::event, callback, user);
}

int32_t kestrix_adsb_set_callback(KestrixHandle* handle, KestrixAdsbCallback callback, void* user) {
    return setCallback(handle, "kestrix_adsb_set_callback", &vantrel::Callbacks::adsb, callback, user);
}

}  // extern "C"
