#pragma once

#include <cstdint>
#include <span>

#include "kestrix_core.h"

namespace vantrel {

// What the core reports to the application. The core's implementation copies each into a
// record for the installed callback.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void linkStatus(const KestrixLinkStatus& status) = 0;
    virtual void telemetry(const KestrixVehicleState& state) = 0;
    virtual void rcChannels(const KestrixRcChannels& channels) = 0;
    virtual void flightMode(const KestrixFlightModeInfo& info) = 0;
    virtual void commandAck(const KestrixCommandAck& ack) = 0;
    // `items` only for status 0 (possibly none).
    virtual void missionDownload(std::uint64_t requestId, const KestrixVehicleId& vehicle, std::int32_t status,
                                 std::span<const KestrixMissionItem> items) = 0;
    virtual void paramValue(const KestrixParamValue& value) = 0;
    virtual void paramList(const KestrixParamListResult& result) = 0;
    virtual void paramWrite(const KestrixParamWriteResult& result) = 0;
    virtual void vehicleInfo(const KestrixVehicleInfo& info) = 0;
    virtual void statusText(const KestrixStatusText& text) = 0;
    virtual void calibration(const KestrixCalibrationEvent& event) = 0;
    virtual void sysHealth(const KestrixSysHealth& health) = 0;
    virtual void event(const KestrixEvent& event) = 0;
    // `data` is the whole file, only in a successful end event.
    virtual void ftpEvent(const KestrixFtpEvent& head, std::span<const std::uint8_t> data) = 0;
    virtual void componentMetadata(const KestrixComponentMetadata& metadata) = 0;
    virtual void controlState(const KestrixControlState& state) = 0;
};

}  // namespace vantrel
