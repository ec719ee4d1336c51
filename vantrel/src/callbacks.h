/*
 * Groups one CallbackSlot per kind of callback, so each has its own lock and user pointer, and
 * replacing one does not wait for a call in progress on another. Because a slot contains a mutex,
 * the struct can be neither copied nor moved, and references to its slots stay valid for as long
 * as it lives.
 */
#pragma once

#include "callback_slot.h"
#include "kestrix_core.h"

namespace vantrel {

// Every callback the application can install on one core instance.
struct Callbacks {
    CallbackSlot<KestrixLinkStatusCallback> link;
    CallbackSlot<KestrixTelemetryCallback> telemetry;
    CallbackSlot<KestrixFlightModeCallback> flightMode;
    CallbackSlot<KestrixCommandAckCallback> commandAck;
    CallbackSlot<KestrixStatusTextCallback> statusText;
    CallbackSlot<KestrixCalibrationCallback> calibration;
    CallbackSlot<KestrixMissionDownloadCallback> missionDownload;
    CallbackSlot<KestrixParamValueCallback> paramValue;
    CallbackSlot<KestrixParamListCallback> paramList;
    CallbackSlot<KestrixParamWriteCallback> paramWrite;
    CallbackSlot<KestrixVehicleInfoCallback> vehicleInfo;
    CallbackSlot<KestrixRcChannelsCallback> rcChannels;
    CallbackSlot<KestrixFtpCallback> ftp;
    CallbackSlot<KestrixComponentMetadataCallback> componentMetadata;
    CallbackSlot<KestrixControlStateCallback> controlState;
    CallbackSlot<KestrixSysHealthCallback> sysHealth;
    CallbackSlot<KestrixEventCallback> event;
    CallbackSlot<KestrixAdsbCallback> adsb;
};

}  // namespace vantrel
