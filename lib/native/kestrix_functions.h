#pragma once

#include "kestrix_core.h"

// The 44 functions of the native core, once: X(c_name, facadeName, return type, (parameters),
// (arguments)). The symbol table and the facade are generated from this list.
#define KESTRIX_FUNCTIONS(X)                                                                                        \
    X(kestrix_abi_version, kestrixAbiVersion, uint32_t, (), ())                                                    \
    X(kestrix_config_init, kestrixConfigInit, int32_t, (KestrixConfig * config), (config))                         \
    X(kestrix_create, kestrixCreate, int32_t, (const KestrixConfig* config, KestrixHandle** handle),               \
      (config, handle))                                                                                             \
    X(kestrix_destroy, kestrixDestroy, int32_t, (KestrixHandle * handle), (handle))                                \
    X(kestrix_last_error_message, kestrixLastErrorMessage, int32_t,                                                \
      (KestrixHandle * handle, char* buffer, uint32_t capacity, uint32_t* length),                                 \
      (handle, buffer, capacity, length))                                                                           \
    X(kestrix_free_buffer, kestrixFreeBuffer, void, (void* buffer), (buffer))                                      \
    X(kestrix_link_connect, kestrixLinkConnect, int32_t,                                                           \
      (KestrixHandle * handle, const KestrixLinkConfig* config, uint8_t* linkId), (handle, config, linkId))        \
    X(kestrix_link_disconnect, kestrixLinkDisconnect, int32_t, (KestrixHandle * handle, uint8_t linkId),           \
      (handle, linkId))                                                                                             \
    X(kestrix_link_set_event_callback, kestrixLinkSetEventCallback, int32_t,                                       \
      (KestrixHandle * handle, KestrixLinkStatusCallback callback, void* user), (handle, callback, user))          \
    X(kestrix_telemetry_set_callback, kestrixTelemetrySetCallback, int32_t,                                        \
      (KestrixHandle * handle, KestrixTelemetryCallback callback, void* user), (handle, callback, user))           \
    X(kestrix_flight_mode_set_callback, kestrixFlightModeSetCallback, int32_t,                                     \
      (KestrixHandle * handle, KestrixFlightModeCallback callback, void* user), (handle, callback, user))          \
    X(kestrix_flight_mode_list, kestrixFlightModeList, int32_t,                                                    \
      (KestrixHandle * handle, const KestrixVehicleId* vehicle, KestrixFlightModeOption* buffer, uint32_t capacity, \
       uint32_t* count),                                                                                            \
      (handle, vehicle, buffer, capacity, count))                                                                   \
    X(kestrix_flight_mode_send, kestrixFlightModeSend, int32_t,                                                    \
      (KestrixHandle * handle, const KestrixVehicleId* vehicle, uint32_t customMode), (handle, vehicle, customMode)) \
    X(kestrix_command_send, kestrixCommandSend, int32_t,                                                           \
      (KestrixHandle * handle, const KestrixVehicleId* vehicle, const KestrixCommand* command),                    \
      (handle, vehicle, command))                                                                                   \
    X(kestrix_command_set_ack_callback, kestrixCommandSetAckCallback, int32_t,                                     \
      (KestrixHandle * handle, KestrixCommandAckCallback callback, void* user), (handle, callback, user))          \
    X(kestrix_actuator_test, kestrixActuatorTest, int32_t,                                                         \
      (KestrixHandle * handle, const KestrixVehicleId* vehicle, const KestrixActuatorTest* test),                  \
      (handle, vehicle, test))                                                                                      \
    X(kestrix_autotune_request, kestrixAutotuneRequest, int32_t,                                                   \
      (KestrixHandle * handle, const KestrixVehicleId* vehicle, uint64_t requestId), (handle, vehicle, requestId)) \
    X(kestrix_status_text_set_callback, kestrixStatusTextSetCallback, int32_t,                                     \
      (KestrixHandle * handle, KestrixStatusTextCallback callback, void* user), (handle, callback, user))          \
    X(kestrix_calibration_set_callback, kestrixCalibrationSetCallback, int32_t,                                    \
      (KestrixHandle * handle, KestrixCalibrationCallback callback, void* user), (handle, callback, user))         \
    X(kestrix_calibration_start, kestrixCalibrationStart, int32_t,                                                 \
      (KestrixHandle * handle, const KestrixVehicleId* vehicle, const KestrixCalibrationRequest* request),         \
      (handle, vehicle, request))                                                                                   \
    X(kestrix_calibration_continue, kestrixCalibrationContinue, int32_t,                                           \
      (KestrixHandle * handle, const KestrixVehicleId* vehicle), (handle, vehicle))                                \
    X(kestrix_calibration_cancel, kestrixCalibrationCancel, int32_t,                                               \
      (KestrixHandle * handle, const KestrixVehicleId* vehicle), (handle, vehicle))                                \
    X(kestrix_mission_upload, kestrixMissionUpload, int32_t,                                                       \
      (KestrixHandle * handle, const KestrixVehicleId* vehicle, const KestrixMissionItem* items, uint32_t count,   \
       uint64_t requestId),                                                                                         \
      (handle, vehicle, items, count, requestId))                                                                   \
    X(kestrix_mission_download, kestrixMissionDownload, int32_t,                                                   \
      (KestrixHandle * handle, const KestrixVehicleId* vehicle, uint64_t requestId), (handle, vehicle, requestId)) \
    X(kestrix_mission_set_download_callback, kestrixMissionSetDownloadCallback, int32_t,                           \
      (KestrixHandle * handle, KestrixMissionDownloadCallback callback, void* user), (handle, callback, user))     \
    X(kestrix_param_set_value_callback, kestrixParamSetValueCallback, int32_t,                                     \
      (KestrixHandle * handle, KestrixParamValueCallback callback, void* user), (handle, callback, user))          \
    X(kestrix_param_set_list_callback, kestrixParamSetListCallback, int32_t,                                       \
      (KestrixHandle * handle, KestrixParamListCallback callback, void* user), (handle, callback, user))           \
    X(kestrix_param_set_write_callback, kestrixParamSetWriteCallback, int32_t,                                     \
      (KestrixHandle * handle, KestrixParamWriteCallback callback, void* user), (handle, callback, user))          \
    X(kestrix_param_request_list, kestrixParamRequestList, int32_t,                                                \
      (KestrixHandle * handle, const KestrixVehicleId* vehicle), (handle, vehicle))                                \
    X(kestrix_param_write, kestrixParamWrite, int32_t,                                                             \
      (KestrixHandle * handle, const KestrixVehicleId* vehicle, const char* name, double value, int32_t type),     \
      (handle, vehicle, name, value, type))                                                                         \
    X(kestrix_vehicle_info_set_callback, kestrixVehicleInfoSetCallback, int32_t,                                   \
      (KestrixHandle * handle, KestrixVehicleInfoCallback callback, void* user), (handle, callback, user))         \
    X(kestrix_vehicle_info_request, kestrixVehicleInfoRequest, int32_t,                                            \
      (KestrixHandle * handle, const KestrixVehicleId* vehicle), (handle, vehicle))                                \
    X(kestrix_vehicle_info_get, kestrixVehicleInfoGet, int32_t,                                                    \
      (KestrixHandle * handle, const KestrixVehicleId* vehicle, KestrixVehicleInfo* out), (handle, vehicle, out))  \
    X(kestrix_rc_channels_set_callback, kestrixRcChannelsSetCallback, int32_t,                                     \
      (KestrixHandle * handle, KestrixRcChannelsCallback callback, void* user), (handle, callback, user))          \
    X(kestrix_ftp_set_callback, kestrixFtpSetCallback, int32_t,                                                    \
      (KestrixHandle * handle, KestrixFtpCallback callback, void* user), (handle, callback, user))                 \
    X(kestrix_ftp_download, kestrixFtpDownload, int32_t,                                                           \
      (KestrixHandle * handle, const KestrixVehicleId* vehicle, uint64_t requestId, const char* path),             \
      (handle, vehicle, requestId, path))                                                                           \
    X(kestrix_ftp_cancel, kestrixFtpCancel, int32_t, (KestrixHandle * handle, uint64_t requestId),                 \
      (handle, requestId))                                                                                          \
    X(kestrix_component_metadata_set_callback, kestrixComponentMetadataSetCallback, int32_t,                       \
      (KestrixHandle * handle, KestrixComponentMetadataCallback callback, void* user), (handle, callback, user))   \
    X(kestrix_component_metadata_request, kestrixComponentMetadataRequest, int32_t,                                \
      (KestrixHandle * handle, const KestrixVehicleId* vehicle), (handle, vehicle))                                \
    X(kestrix_control_state_set_callback, kestrixControlStateSetCallback, int32_t,                                 \
      (KestrixHandle * handle, KestrixControlStateCallback callback, void* user), (handle, callback, user))        \
    X(kestrix_control_state_request_stream, kestrixControlStateRequestStream, int32_t,                             \
      (KestrixHandle * handle, const KestrixVehicleId* vehicle, int32_t stream), (handle, vehicle, stream))        \
    X(kestrix_sys_health_set_callback, kestrixSysHealthSetCallback, int32_t,                                       \
      (KestrixHandle * handle, KestrixSysHealthCallback callback, void* user), (handle, callback, user))           \
    X(kestrix_event_set_callback, kestrixEventSetCallback, int32_t,                                                \
      (KestrixHandle * handle, KestrixEventCallback callback, void* user), (handle, callback, user))               \
    X(kestrix_adsb_set_callback, kestrixAdsbSetCallback, int32_t,                                                  \
      (KestrixHandle * handle, KestrixAdsbCallback callback, void* user), (handle, callback, user))
