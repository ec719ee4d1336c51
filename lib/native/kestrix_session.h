#pragma once

#include <QFuture>
#include <QPromise>
#include <memory>
#include <optional>
#include <vector>

#include "core/abi_version.h"
#include "native/abi_feature.h"
#include "native/adsb_bridge.h"
#include "native/calibration_bridge.h"
#include "native/command_bridge.h"
#include "native/control_state_bridge.h"
#include "native/core_context.h"
#include "native/event_bridge.h"
#include "native/flight_mode_bridge.h"
#include "native/ftp_bridge.h"
#include "native/kestrix_core_bindings.h"
#include "native/link_bridge.h"
#include "native/mission_bridge.h"
#include "native/param_bridge.h"
#include "native/rc_channels_bridge.h"
#include "native/status_text_bridge.h"
#include "native/sys_health_bridge.h"
#include "native/telemetry_bridge.h"
#include "native/vehicle_info_bridge.h"

namespace QCoro {
template <typename T>
class Task;
}

namespace kestrix {

// The one native session of the process: the core instance and the fifteen bridges over it.
// Links, telemetry, flight modes (when the library offers them) and command acknowledgements
// run from creation; the other bridges start through their enable operations. Runs on the
// event loop.
class KestrixSession : public std::enable_shared_from_this<KestrixSession> {
public:
    // Creates the core instance and starts the first bridges. Throws the exception of the
    // failing status; when a bridge fails after the core was created, the callbacks already
    // installed are removed and the core destroyed first.
    static std::shared_ptr<KestrixSession> create(AbiVersion version, std::shared_ptr<KestrixCoreBindings> bindings);

    // A session dropped without close removes its callbacks and destroys the core.
    ~KestrixSession();
    KestrixSession(const KestrixSession&) = delete;
    KestrixSession& operator=(const KestrixSession&) = delete;

    const CoreContext& context() const { return *_context; }
    const AbiVersion& version() const { return _version; }

    LinkBridge& linkBridge() { return *_link; }
    TelemetryBridge& telemetryBridge() { return *_telemetry; }
    FlightModeBridge& flightModeBridge() { return *_flightMode; }
    CommandBridge& commandBridge() { return *_command; }
    MissionBridge& missionBridge() { return *_mission; }
    AdsbBridge& adsbBridge() { return *_adsb; }
    ParamBridge& paramBridge() { return *_param; }
    VehicleInfoBridge& vehicleInfoBridge() { return *_vehicleInfo; }
    CalibrationBridge& calibrationBridge() { return *_calibration; }
    StatusTextBridge& statusTextBridge() { return *_statusText; }
    RcChannelsBridge& rcChannelsBridge() { return *_rcChannels; }
    FtpBridge& ftpBridge() { return *_ftp; }
    ControlStateBridge& controlStateBridge() { return *_controlState; }
    SysHealthBridge& sysHealthBridge() { return *_sysHealth; }
    EventBridge& eventBridge() { return *_event; }

    // Each checks its feature first (KestrixUnsupportedException, nothing started), then starts
    // its bridges in order. A running bridge stays as it is; a closed one never starts again.
    void enableParameters();
    void enableCalibration();
    void enableFileTransfer();
    void enableControlState();
    void enableRcChannels();
    void enableSysHealth();
    void enableEvents();
    void enableMissionDownload();
    // Stops the control-state bridge when tuning telemetry loses its last listener.
    void disableControlState();

    bool supports(AbiFeature feature) const { return kestrix::supports(_version, feature); }
    bool isClosing() const { return _closing; }

    // Closes every bridge in the fixed order, waiting for each, then destroys the core. Every
    // call returns the same result; a bridge's error does not stop the others and is reported
    // after the core is gone.
    QFuture<void> close();

private:
    KestrixSession(std::shared_ptr<const CoreContext> context, AbiVersion version);

    // Telemetry, flight mode, link, command, mission, ADS-B, parameters, vehicle info,
    // calibration, status text, RC channels, FTP, control state, system health, events.
    std::vector<StreamBridgeBase*> closeOrder() const;
    void abandon();
    static QCoro::Task<void> shutdown(std::shared_ptr<KestrixSession> self, std::shared_ptr<QPromise<void>> promise);

    std::shared_ptr<const CoreContext> _context;
    AbiVersion _version;
    std::unique_ptr<LinkBridge> _link;
    std::unique_ptr<TelemetryBridge> _telemetry;
    std::unique_ptr<FlightModeBridge> _flightMode;
    std::unique_ptr<CommandBridge> _command;
    std::unique_ptr<MissionBridge> _mission;
    std::unique_ptr<AdsbBridge> _adsb;
    std::unique_ptr<ParamBridge> _param;
    std::unique_ptr<VehicleInfoBridge> _vehicleInfo;
    std::unique_ptr<CalibrationBridge> _calibration;
    std::unique_ptr<StatusTextBridge> _statusText;
    std::unique_ptr<RcChannelsBridge> _rcChannels;
    std::unique_ptr<FtpBridge> _ftp;
    std::unique_ptr<ControlStateBridge> _controlState;
    std::unique_ptr<SysHealthBridge> _sysHealth;
    std::unique_ptr<EventBridge> _event;
    bool _closing = false;
    bool _destroyed = false;
    std::optional<QFuture<void>> _closeResult;
};

}  // namespace kestrix
