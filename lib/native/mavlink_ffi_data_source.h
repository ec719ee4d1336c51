#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "core/clock.h"
#include "mission/mission_data_source.h"
#include "native/kestrix_session.h"
#include "native/link_config.h"
#include "native/mavlink_data_source.h"

namespace kestrix {

// The main data source over the native session, also the mission transfers. Request ids come
// from one counter, 1, 2, 3, ... per data source, shared by commands and mission transfers.
// Keeps the latest RC channels of every vehicle (when the core offers them) to hand out with
// its telemetry.
class MavlinkFfiDataSource final : public MavlinkDataSource, public MissionDataSource {
  public:
    // How long a download waits for its result.
    static constexpr std::chrono::milliseconds kDownloadWait{30000};

    // Starts the mission-download bridge and, when the core offers RC channels, the RC channel
    // bridge and the cache behind it. The clock times mission downloads.
    explicit MavlinkFfiDataSource(std::shared_ptr<KestrixSession> session, Clock& clock = systemClock());

    QCoro::Task<int> connect(LinkKind kind, QString address, int port, int baudRate) override;
    QCoro::Task<void> disconnect(int linkId) override;
    Stream<LinkStatus> linkStatusStream() override;
    Stream<VehicleTelemetry> telemetryStream() override;

    Stream<FlightModeReport> flightModeStream() override;
    QCoro::Task<void> setFlightMode(int linkId, FlightModeOption mode, int systemId) override;
    QCoro::Task<void> sendMissionRun(MissionRunCommand command, int linkId, int systemId, double latitude,
                                     double longitude, double altitude, double speed) override;
    Stream<CommandAck> missionRunAckStream() override;

    // Upload and clear complete once the vehicle has taken the whole list (the core's call
    // runs on a worker thread meanwhile); a download waits kDownloadWait for its result.
    QCoro::Task<void> uploadMission(bool isArduPilot, int linkId, MissionPlan plan, int systemId) override;
    QCoro::Task<void> uploadReconMission(bool isArduPilot, int linkId, ReconMission recon, int systemId) override;
    QCoro::Task<MissionPlan> downloadMission(bool isArduPilot, int linkId, int systemId) override;
    QCoro::Task<void> clearVehicleMission(int linkId, int systemId) override;

    // The configuration a link connection opens.
    static LinkConfig toNativeConfig(LinkKind kind, const QString& address, int port, int baudRate);

  private:
    std::uint64_t nextRequestId() { return ++_requestCounter; }
    void listenRcChannels();

    QCoro::Task<void> uploadItems(std::vector<MissionItem> items, int linkId, int systemId);

    std::shared_ptr<KestrixSession> _session;
    Clock* _clock;
    std::uint64_t _requestCounter = 0;
    std::shared_ptr<RcChannelCache> _rcChannels = std::make_shared<RcChannelCache>();
    Subscription _rcSubscription;
};

}  // namespace kestrix
