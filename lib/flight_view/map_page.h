#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "core/bloc.h"
#include "core/clock.h"
#include "flight_view/flight_view_bookkeeping.h"
#include "flight_view/logo_menu.h"
#include "link/link_bloc.h"
#include "maps/basemap_bloc.h"
#include "maps/satellite_tiles.h"
#include "mission/mission_planning_event.h"
#include "mission/mission_planning_state.h"
#include "telemetry/message_list_view.h"
#include "telemetry/messages_bloc.h"
#include "telemetry/telemetry_event.h"
#include "telemetry/telemetry_state.h"
#include "telemetry/vehicle_health_bloc.h"
#include "video/live_video_state.h"
#include "video/video_player.h"

class QHBoxLayout;

namespace kestrix {

class AppLogo;
class BasemapMenuButton;
class ArmingStatusBadge;
class DroneFleetPanel;
class FailsafeBanner;
class FailureBanner;
class PlanningHint;
class MissionPlanSidebar;
class MessageBellButton;
class FlightCommandBar;
class FlightCommands;
class FlightInstrumentsOverlay;
class GuidedFlight;
class LiveVideoOverlay;
class LogoMenuFrame;
class MissionRunControl;
class ReconRunControl;
class PlanningToolbar;
class MainHudStrip;
class MapArea;
class MapView;
class PictureInPictureSwap;
class RightEdgeLayout;
class SnackBarHost;

// The main screen: the app bar with the logo and its menus, the map with the banners, the
// flight instruments and the fleet panel over it, and the head-up strip below. It reads the
// telemetry, link and mission-planning state holders and sends them the operator's choices,
// and it keeps the flight view's per-vehicle bookkeeping.
class MapPage : public QWidget {
    Q_OBJECT

  public:
    using TelemetryHolder = Bloc<TelemetryState, TelemetryEvent>;
    using LinkHolder = Bloc<LinkState, LinkEvent>;
    using PlanningHolder = Bloc<MissionPlanningState, MissionPlanningEvent>;
    using HealthHolder = Cubit<VehicleHealthState>;
    using MessagesHolder = Bloc<MessagesState, MessagesEvent>;
    using LiveVideoHolder = Bloc<LiveVideoState, LiveVideoEvent>;
    // Opens the settings page and completes with true when it was closed after saving. It
    // must not be a coroutine lambda with captures.
    using SettingsRoute = std::function<QCoro::Task<bool>()>;

    // The health and message holders may be null: without health data the arming verdicts
    // know only whether a vehicle is armed; without messages there is no message bell.
    MapPage(std::shared_ptr<TelemetryHolder> telemetry, std::shared_ptr<LinkHolder> link,
            std::shared_ptr<PlanningHolder> planning, std::shared_ptr<HealthHolder> health,
            std::shared_ptr<MessagesHolder> messages, Clock& clock = systemClock(),
            QWidget* parent = nullptr);
    ~MapPage() override;

    void setSettingsRoute(SettingsRoute route) { _settingsRoute = std::move(route); }
    // The base-map state holder of the application root: the base-map menu in the top bar and
    // the base map under the 2D map. Without one the map shows its plain background.
    void setBasemap(std::shared_ptr<BasemapHolder> basemap, SatelliteTiles tiles);
    // Null until a base map is given.
    BasemapMenuButton* basemapMenuButton() const { return _basemapMenu; }
    // Shows live video in the video slot: in the corner, or as the main view after a swap.
    // Players come from `makePlayer` (by default libmpv, none without OpenGL).
    void setLiveVideo(std::shared_ptr<LiveVideoHolder> liveVideo, VideoPlayerFactory makePlayer = {});
    // Swaps the main view and the corner view.
    void swapVideoAndMap();
    // Live video is the main view: asked for, not off, and not planning.
    bool videoPrimary() const;
    // Null until live video is set.
    LiveVideoOverlay* videoSlot() const { return _videoSlot; }
    PictureInPictureSwap* mapSlot() const { return _mapSlot; }

    LogoMenu menu() const { return _menu; }
    // Leaving mission planning cancels the planning tools' picking first.
    void showMenu(LogoMenu menu);
    // The logo's tap: the main menu when none is open, else none.
    void toggleMenu();
    void closeMenu();

    // A snack bar above the head-up strip, shown for 4 s unless told otherwise.
    void snack(const QString& text, Clock::Duration duration = std::chrono::seconds(4));

    const FlightViewBookkeeping& bookkeeping() const { return _bookkeeping; }

    AppLogo* logo() const { return _logo; }
    MapView* mapView() const { return _mapView; }
    MapArea* mapArea() const { return _mapArea; }
    MainHudStrip* strip() const { return _strip; }
    DroneFleetPanel* fleetPanel() const { return _fleetPanel; }
    FlightInstrumentsOverlay* instruments() const { return _instruments; }
    QWidget* bannerColumn() const { return _bannerColumn; }
    FailsafeBanner* failsafeBanner() const { return _failsafeBanner; }
    FailureBanner* linkBanner() const { return _linkBanner; }
    ArmingStatusBadge* armingBadge() const { return _armingBadge; }
    // Null without a message holder.
    MessageBellButton* messageBell() const { return _messageBell; }
    FailureBanner* telemetryBanner() const { return _telemetryBanner; }
    // The planning hint below the banners; shown only in mission planning with something to say.
    PlanningHint* planningHint() const { return _planningHint; }
    // The plan's rows beside the map; shown only in mission planning.
    MissionPlanSidebar* planSidebar() const { return _planSidebar; }
    // The open logo menu; null with none.
    LogoMenuFrame* menuFrame() const { return _menuFrame; }
    // The layer that closes the main menu on a tap outside it; hidden in the other modes.
    QWidget* menuBarrier() const { return _menuBarrier; }
    SnackBarHost* snackBar() const { return _snackBar; }
    // The command bar's flows, the flight-mode request and guided flight.
    FlightCommands& flightCommands() const { return *_commands; }
    GuidedFlight& guidedFlight() const { return *_guidedFlight; }
    // Shown beside the fleet panel for a selected vehicle without a running mission.
    FlightCommandBar* commandBar() const { return _commandBar; }
    // Start, pause, resume and terminate of mission runs, and the reconnaissance runs.
    MissionRunControl& missionRuns() const { return *_missionRunControl; }
    ReconRunControl& recons() const { return *_reconRunControl; }
    // The mission-planning menu's rows and actions; tests replace its dialogs.
    PlanningToolbar* planningToolbar() const { return _planningToolbar; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* buildAppBar();
    // Opens the AI error diagnosis of a message; none where the assistant is not registered.
    AskAiAction askAiAction();
    void onTelemetry(const TelemetryState& state);
    void onLink(const LinkState& state);
    void onPlanning(const MissionPlanningState& state);
    // Redraws the command bar and the guide points from the bookkeeping and telemetry.
    void refreshFlightCommandViews();
    // Redraws what shows the mission-run and reconnaissance bookkeeping.
    void refreshMissionRunViews();
    // Hands the map area what it draws and follows.
    void updateMapArea();
    void onLiveVideo(const LiveVideoState& state);

    void selectVehicle(int systemId);
    QCoro::Task<void> openSettings();
    // True while the vehicle flies a confirmed guided flight.
    bool guidingVehicle(int systemId) const;

    std::vector<LogoMenuItem> menuItems();
    void updateMenu(bool force);
    void updateBanners(bool force = false);
    void layoutBody();
    void layoutViewArea();

    std::shared_ptr<TelemetryHolder> _telemetry;
    std::shared_ptr<LinkHolder> _link;
    std::shared_ptr<PlanningHolder> _planning;
    std::shared_ptr<HealthHolder> _health;
    std::shared_ptr<MessagesHolder> _messages;
    Clock& _clock;
    SettingsRoute _settingsRoute;
    std::shared_ptr<LiveVideoHolder> _liveVideo;
    LiveVideoStatus _liveVideoStatus = LiveVideoStatus::off;
    bool _videoAsked = false;
    LiveVideoOverlay* _videoSlot = nullptr;

    LogoMenu _menu = LogoMenu::none;
    FlightViewBookkeeping _bookkeeping;
    TelemetryState _telemetryState;
    LinkState _linkState;
    MissionPlanningState _planningState;

    AppLogo* _logo = nullptr;
    QWidget* _body = nullptr;
    QWidget* _viewArea = nullptr;
    MapArea* _mapArea = nullptr;
    MapView* _mapView = nullptr;
    PictureInPictureSwap* _mapSlot = nullptr;
    QWidget* _bannerColumn = nullptr;
    FailsafeBanner* _failsafeBanner = nullptr;
    FailureBanner* _linkBanner = nullptr;
    FailureBanner* _telemetryBanner = nullptr;
    PlanningHint* _planningHint = nullptr;
    MissionPlanSidebar* _planSidebar = nullptr;
    FlightInstrumentsOverlay* _instruments = nullptr;
    DroneFleetPanel* _fleetPanel = nullptr;
    RightEdgeLayout* _rightEdge = nullptr;
    MainHudStrip* _strip = nullptr;
    ArmingStatusBadge* _armingBadge = nullptr;
    QHBoxLayout* _appBarRow = nullptr;
    QWidget* _fullscreenToggle = nullptr;
    BasemapMenuButton* _basemapMenu = nullptr;
    MessageBellButton* _messageBell = nullptr;
    QWidget* _menuBarrier = nullptr;
    QPointer<LogoMenuFrame> _menuFrame;
    std::vector<std::tuple<QString, bool, bool>> _menuLook;
    // What the view area was last laid out for.
    std::tuple<std::vector<std::pair<int, std::uint32_t>>, std::optional<QString>, std::optional<QString>,
               bool>
        _bannerLook;
    SnackBarHost* _snackBar = nullptr;
    FlightCommandBar* _commandBar = nullptr;
    // Guided flight uses the command flows: declared after them, so it goes first.
    std::unique_ptr<FlightCommands> _commands;
    std::unique_ptr<GuidedFlight> _guidedFlight;
    PlanningToolbar* _planningToolbar = nullptr;

    std::unique_ptr<MissionRunControl> _missionRunControl;
    std::unique_ptr<ReconRunControl> _reconRunControl;

    Subscription _telemetrySubscription;
    Subscription _linkSubscription;
    Subscription _planningSubscription;
    Subscription _healthSubscription;
    Subscription _liveVideoSubscription;
};

}  // namespace kestrix
