#include "shell/monitoring_root.h"

#include <QVBoxLayout>

#include "core/service_registry.h"
#include "link/link_bloc.h"
#include "mission/mission_planning_bloc.h"
#include "shell/main_screen_slot.h"
#include "telemetry/telemetry_bloc.h"

namespace kestrix {

MonitoringRoot::MonitoringRoot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("monitoringRoot"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _mainScreen = createMainScreen(*this);
    layout->addWidget(_mainScreen);
}

MonitoringRoot::~MonitoringRoot() {
    // The screen below goes first: it may still hold on to the holders while it is torn down.
    delete _mainScreen;
    _mainScreen = nullptr;
    if (_missionPlanning) _missionPlanning->close();
    if (_telemetry) _telemetry->close();
    if (_link) _link->close();
}

QCoro::Task<void> MonitoringRoot::release(QPointer<MonitoringRoot> root) {
    if (!root) {
        co_return;
    }
    // Held here so they live until their shutdown is done, whatever happens to the root.
    std::shared_ptr<LinkBloc> link = root->_link;
    std::shared_ptr<TelemetryBloc> telemetry = root->_telemetry;
    std::shared_ptr<MissionPlanningBloc> missionPlanning = root->_missionPlanning;
    if (link) {
        co_await link->shutdown();
    }
    if (telemetry) telemetry->close();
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

std::shared_ptr<MissionPlanningBloc> MonitoringRoot::missionPlanningBloc() {
    if (!_missionPlanning) {
        _missionPlanning = sl().get<MissionPlanningBloc>();
    }
    return _missionPlanning;
}

}  // namespace kestrix
