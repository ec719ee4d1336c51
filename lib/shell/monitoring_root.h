#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include <qcoro/qcorotask.h>

namespace kestrix {

class BasemapBloc;
class LinkBloc;
class LiveVideoBloc;
class MessagesBloc;
class MissionPlanningBloc;
class TelemetryBloc;
class VehicleHealthBloc;

// The home page while the native core is ready. It provides the vehicle-side state holders to
// the main screen below it: each comes from its registry factory when first asked for (so each
// root has its own), gets its start event right after creation, and is closed with the root.
class MonitoringRoot : public QWidget {
    Q_OBJECT

  public:
    // `basemap` is the application root's base-map holder, handed to the main screen; it may be null.
    explicit MonitoringRoot(std::shared_ptr<BasemapBloc> basemap = nullptr, QWidget* parent = nullptr);
    ~MonitoringRoot() override;

    // Asked on creation to close all links and open every enabled, valid profile.
    std::shared_ptr<LinkBloc> linkBloc();
    // Subscribed to the vehicles' telemetry on creation.
    std::shared_ptr<TelemetryBloc> telemetryBloc();
    // Subscribed to the vehicles' health on creation.
    std::shared_ptr<VehicleHealthBloc> vehicleHealthBloc();
    // Made with the root, before the main screen, and subscribed to the vehicle messages.
    std::shared_ptr<MessagesBloc> messagesBloc() const { return _messages; }
    // No start event.
    std::shared_ptr<MissionPlanningBloc> missionPlanningBloc();
    // The application root's; null without one.
    std::shared_ptr<BasemapBloc> basemapBloc() const { return _basemap; }
    // Asked on creation to start live video as the stored settings say.
    std::shared_ptr<LiveVideoBloc> liveVideoBloc();

    // Which holders exist so far (tests, and screens that must not create one).
    bool hasLinkBloc() const { return _link != nullptr; }
    bool hasTelemetryBloc() const { return _telemetry != nullptr; }
    bool hasVehicleHealthBloc() const { return _vehicleHealth != nullptr; }
    bool hasMissionPlanningBloc() const { return _missionPlanning != nullptr; }
    bool hasLiveVideoBloc() const { return _liveVideo != nullptr; }

    // Closes the holders created so far while the native session is still open: the links are
    // closed and waited for, then the other holders are closed. For the shutdown, which closes
    // the session afterwards; the root itself stays on screen until the window goes.
    static QCoro::Task<void> release(QPointer<MonitoringRoot> root);

    // The main screen in the root's chain.
    QWidget* mainScreen() const { return _mainScreen; }

  private:
    std::shared_ptr<BasemapBloc> _basemap;
    std::shared_ptr<LinkBloc> _link;
    std::shared_ptr<TelemetryBloc> _telemetry;
    std::shared_ptr<VehicleHealthBloc> _vehicleHealth;
    std::shared_ptr<MessagesBloc> _messages;
    std::shared_ptr<MissionPlanningBloc> _missionPlanning;
    std::shared_ptr<LiveVideoBloc> _liveVideo;
    QWidget* _mainScreen = nullptr;
    QWidget* _alertListener = nullptr;
};

}  // namespace kestrix
