/*
 * Builds the monitoring widget chain and hands out the state holders the screens share. Accessors
 * look a holder up in the registry on the first call, store it in a member and send its start
 * event once, so later calls return the same running object. There are two ways down: release()
 * waits for links and video while the session is open, and the destructor closes whatever exists
 * without waiting.
 */
#include "shell/monitoring_root.h"

#include <QVBoxLayout>

#include "core/service_registry.h"
#include "link/link_bloc.h"
#include "maps/basemap_bloc.h"
#include "mission/mission_planning_bloc.h"
#include "video/live_video_bloc.h"
#include "shell/main_screen_slot.h"
#include "telemetry/critical_alert_listener.h"
#include "telemetry/messages_bloc.h"
#include "telemetry/system_alert_sound.h"
#include "telemetry/telemetry_bloc.h"
#include "telemetry/vehicle_health_bloc.h"

namespace kestrix {

MonitoringRoot::MonitoringRoot(std::shared_ptr<BasemapBloc> basemap, QWidget* parent)
    : QWidget(parent), _basemap(std::move(basemap)) {
    setObjectName(QStringLiteral("monitoringRoot"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The messages are collected from the start, whether or not a screen shows them yet.
    _messages = sl().get<MessagesBloc>();
    _messages->add(MessagesSubscriptionRequested{});
    // The main screen receives this half-built root and may call its accessors at once.
    // messagesBloc() only returns the member, so _messages must be set before this line.
    _mainScreen = createMainScreen(*this);
    // Passing telemetryBloc() creates the telemetry holder here if the main screen has not, so it
    // exists in each constructed root.
    _alertListener =
        new CriticalAlertListener(telemetryBloc(), std::make_shared<SystemAlertSound>(), _mainScreen);
    layout->addWidget(_alertListener);
}

MonitoringRoot::~MonitoringRoot() {
    // The screen below goes first: it may still hold on to the holders while it is torn down.
    delete _alertListener;
    _alertListener = nullptr;
    _mainScreen = nullptr;
    // A holder nobody asked for is still null and is skipped. _basemap is left open because it
    // belongs to the application root.
    if (_missionPlanning) _missionPlanning->close();
    if (_liveVideo) _liveVideo->close();
    if (_messages) _messages->close();
    if (_vehicleHealth) _vehicleHealth->close();
    if (_telemetry) _telemetry->close();
    if (_link) _link->close();
}

// Static and given a QPointer because the root can be destroyed during a wait; after the first
// co_await only the local copies are used. Holders created after the copies are taken are left to
// the destructor, which also calls close() again on those closed here.
QCoro::Task<void> MonitoringRoot::release(QPointer<MonitoringRoot> root) {
    if (!root) {
        co_return;
    }
    // Held here so they live until their shutdown is done, whatever happens to the root.
    std::shared_ptr<LinkBloc> link = root->_link;
    std::shared_ptr<TelemetryBloc> telemetry = root->_telemetry;
    std::shared_ptr<MissionPlanningBloc> missionPlanning = root->_missionPlanning;
    std::shared_ptr<VehicleHealthBloc> vehicleHealth = root->_vehicleHealth;
    std::shared_ptr<MessagesBloc> messages = root->_messages;
    std::shared_ptr<LiveVideoBloc> liveVideo = root->_liveVideo;
    if (link) {
        co_await link->shutdown();
    }
    if (liveVideo) {
        QCoro::Task<void> releasing = liveVideo->shutdown();
        co_await std::move(releasing);
    }
    // Telemetry, health, messages and planning stay open until both waits are over.
    if (telemetry) telemetry->close();
    if (vehicleHealth) vehicleHealth->close();
    if (messages) messages->close();
    if (missionPlanning) missionPlanning->close();
}

std::shared_ptr<LinkBloc> MonitoringRoot::linkBloc() {
    if (!_link) {
        _link = sl().get<LinkBloc>();
        _link->add(LinkAutoConnectRequested{});
    }
    return _link;
}

std::shared_ptr<TelemetryBloc> MonitoringRoot::telemetryBloc() {
    if (!_telemetry) {
        _telemetry = sl().get<TelemetryBloc>();
        _telemetry->add(TelemetrySubscriptionRequested{});
    }
    return _telemetry;
}

std::shared_ptr<VehicleHealthBloc> MonitoringRoot::vehicleHealthBloc() {
    if (!_vehicleHealth) {
        _vehicleHealth = sl().get<VehicleHealthBloc>();
        _vehicleHealth->add(VehicleHealthSubscriptionRequested{});
    }
    return _vehicleHealth;
}

std::shared_ptr<MissionPlanningBloc> MonitoringRoot::missionPlanningBloc() {
    if (!_missionPlanning) {
        _missionPlanning = sl().get<MissionPlanningBloc>();
    }
    return _missionPlanning;
}

std::shared_ptr<LiveVideoBloc> MonitoringRoot::liveVideoBloc() {
    if (!_liveVideo) {
        _liveVideo = sl().get<LiveVideoBloc>();
        _liveVideo->add(LiveVideoRequested{});
    }
    return _liveVideo;
}

}  // namespace kestrix
