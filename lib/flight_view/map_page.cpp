/*
 * Assembles the main screen and keeps it in step with the telemetry, link, planning and live-video
 * streams. Each stream has a handler that stores the new state and passes on what follows from it
 * to the map, panels, banners and menu. The operator's actions go the other way, as events added
 * to the state holders or as calls to the flight command, guided flight, mission run and
 * reconnaissance controls. These controls share one bookkeeping object with the page and reach
 * each other through hooks. The open menu affects what is shown and where, so changing it
 * refreshes the views and the layout together.
 */
#include "flight_view/map_page.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ai/diagnosis/ai_error_diagnosis_dialog.h"
#include "core/app_logo.h"
#include "core/app_theme.h"
#include "core/fullscreen_toggle_button.h"
#include "core/service_registry.h"
#include "flight_view/drone_fleet_panel.h"
#include "flight_view/command_bar.h"
#include "flight_view/failure_banner.h"
#include "flight_view/flight_commands.h"
#include "flight_view/flight_instruments_overlay.h"
#include "flight_view/flight_track_recording.h"
#include "flight_view/guided_flight.h"
#include "flight_view/hud_texts.h"
#include "flight_view/live_video_overlay.h"
#include "flight_view/main_hud_strip.h"
#include "flight_view/mission_run_control.h"
#include "flight_view/mission_run_terminate_dialog.h"
#include "flight_view/map_area.h"
#include "flight_view/picture_in_picture_swap.h"
#include "flight_view/recon_run.h"
#include "flight_view/recon_run_dialog.h"
#include "flight_view/planning_hint.h"
#include "flight_view/planning_toolbar.h"
#include "flight_view/right_edge_layout.h"
#include "flight_view/six_pack_instruments.h"
#include "flight_view/snack_bar_host.h"
#include "flight_view/tap_barrier.h"
#include "link/link_health_texts.h"
#include "maps/basemap_menu_button.h"
#include "maps/map_view.h"
#include "mission/mission_delete_dialog.h"
#include "mission/mission_plan_sidebar.h"
#include "mission/mission_vehicle_run.h"
#include "telemetry/arming_labels.h"
#include "telemetry/arming_readiness.h"
#include "telemetry/arming_status_badge.h"
#include "telemetry/arming_status_dialog.h"
#include "telemetry/failsafe_banner.h"
#include "telemetry/message_bell_button.h"

namespace kestrix {

namespace {

constexpr int kAppBarHeight = 56;
constexpr int kInstrumentsInset = 8;
// The banners keep clear of the fleet panel: its 200 px and 8 px on each side.
constexpr int kFleetClearance = 216;
constexpr int kSidebarTop = 12;
constexpr int kSidebarInset = 8;
constexpr QPoint kMenuPosition(12, 8);
// The corner view: right of the six-pack, 200 × 16 / 9 by 200.
constexpr int kCornerLeft = 316;
constexpr int kCornerInset = 8;
// 200 × 16 / 9 is 355.6, rounded up to 356.
constexpr QSize kCornerSize(356, 200);

}  // namespace

// `telemetry`, `link` and `planning` are dereferenced in the initialiser list and must be set.
// `messages` may be null: then there is no message bell and no arming reason. `health` may be null
// too: then nothing subscribes to readiness changes.
MapPage::MapPage(std::shared_ptr<TelemetryHolder> telemetry, std::shared_ptr<LinkHolder> link,
                 std::shared_ptr<PlanningHolder> planning, std::shared_ptr<HealthHolder> health,
                 std::shared_ptr<MessagesHolder> messages, Clock& clock, QWidget* parent)
    : QWidget(parent),
      _telemetry(std::move(telemetry)),
      _link(std::move(link)),
      _planning(std::move(planning)),
      _health(std::move(health)),
      _messages(std::move(messages)),
      _clock(clock),
      _telemetryState(_telemetry->state()),
      _linkState(_link->state()),
      _planningState(_planning->state()) {
    setObjectName(QStringLiteral("map-page"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor::fromRgba(AppTheme::kPageBackground));
    setPalette(background);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildAppBar());

    _body = new QWidget(this);
    _body->setObjectName(QStringLiteral("map-page-body"));
    column->addWidget(_body, 1);
    auto* bodyColumn = new QVBoxLayout(_body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);

    // The view area: the map, with the banners, the instruments and the fleet panel over it.
    _viewArea = new QWidget(_body);
    _viewArea->setObjectName(QStringLiteral("view-area"));
    bodyColumn->addWidget(_viewArea, 1);
    _mapArea = new MapArea(_planning, _clock);
    _mapArea->setOnSelectVehicle([this](int systemId) { selectVehicle(systemId); });
    // The instruments hold the bottom-left corner; the map's left-edge controls stay above them.
    _mapArea->setControlsBottomClearance(kInstrumentsInset + SixPackInstruments::kHeight + kInstrumentsInset);
    _mapView = _mapArea->mapView();
    _mapSlot = new PictureInPictureSwap(_mapArea, QStringLiteral("切換為主畫面地圖"), true,
                                       [this] { swapVideoAndMap(); }, _viewArea);
    _mapSlot->setObjectName(QStringLiteral("map-slot"));

    _bannerColumn = new QWidget(_viewArea);
    _bannerColumn->setObjectName(QStringLiteral("banner-column"));
    // The column lies over the map and can span its full width. Presses on it must go through to
    // the map below, or a banner would block map taps along the top edge.
    _bannerColumn->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* banners = new QVBoxLayout(_bannerColumn);
    banners->setContentsMargins(0, 0, 0, 0);
    banners->setSpacing(0);
    _failsafeBanner = new FailsafeBanner;
    _linkBanner = new FailureBanner;
    _linkBanner->setObjectName(QStringLiteral("link-banner"));
    _telemetryBanner = new FailureBanner;
    _telemetryBanner->setObjectName(QStringLiteral("telemetry-banner"));
    banners->addWidget(_failsafeBanner);
    banners->addWidget(_linkBanner);
    banners->addWidget(_telemetryBanner);
    _planningHint = new PlanningHint;
    banners->addWidget(_planningHint);

    _instruments = new FlightInstrumentsOverlay(*_telemetry, _viewArea);
    _fleetPanel = new DroneFleetPanel([this](int systemId) { selectVehicle(systemId); }, _viewArea);
    _fleetPanel->setReadinessOf([health = _health.get()](const DroneStatus& status) {
        const ArmingReadinessLook look = armingReadinessLook(watchArmingReadiness(health, status));
        return ReadinessLook{look.text, look.color};
    });
    _rightEdge = new RightEdgeLayout(_viewArea, _fleetPanel);
    _planSidebar = new MissionPlanSidebar(
        [this](const MissionPlan& plan) { _planning->add(MissionPlanUpdated{plan}); }, _viewArea);
    _planSidebar->hide();
    _viewArea->installEventFilter(this);

    _armingBadge = new ArmingStatusBadge(_telemetry, _health, _messages, _clock);
    _armingBadge->setAskAi(askAiAction());
    _strip = new MainHudStrip(
        [this](const FlightModeChoice& choice) {
            // The strip is built before the flight commands, so the pointer is checked when a mode
            // is chosen.
            if (_commands) _commands->requestFlightMode(choice);
        },
        _armingBadge, _body);
    bodyColumn->addWidget(_strip);

    // Takes a tap anywhere over the body while the main menu is open, and closes it.
    _menuBarrier = new TapBarrier([this] { closeMenu(); }, _body);
    _menuBarrier->setObjectName(QStringLiteral("logo-menu-barrier"));
    _menuBarrier->hide();
    _body->installEventFilter(this);

    _snackBar = new SnackBarHost(_clock, this);
    // Four hooks stay empty here because the controls they call do not exist yet. They are filled
    // through hooks() further down, once the mission run and reconnaissance controls are built.
    _commands = std::make_unique<FlightCommands>(
        _telemetry, _bookkeeping, this,
        FlightCommandHooks{.snack = [this](const QString& text) { snack(text); },
                           .rebuild = [this] { refreshFlightCommandViews(); },
                           .beginPendingRun = {},
                           .armMissionRunTimer = {},
                           .terminateMission = {},
                           .reconAltitudeChange = {}});
    _guidedFlight = std::make_unique<GuidedFlight>(
        _telemetry, _bookkeeping, *_commands, this,
        GuidedFlightHooks{.reconAllowed = {}, .planning = [this] { return _menu == LogoMenu::missionPlanning; }});
    _commandBar = new FlightCommandBar(_commands->commandBarActions(), _viewArea);
    _commandBar->hide();
    // The lambdas capture only the page and look up the controls when they are called. That
    // matters for the reconnaissance control, which is created further down.
    _mapArea->setGuideActions(MapGuideActions{
        .onMapTap = [this](GeoCoordinate point) { _guidedFlight->onGuideMapTap(point); },
        .onFly = [this](int systemId) { _guidedFlight->onGuideFly(systemId); },
        .onRecon = [this](int systemId) { _reconRunControl->onReconTap(systemId); },
        .onCancel = [this](int systemId) { _guidedFlight->onGuideCancel(systemId); },
    });

    MissionRunControl::Hooks runHooks;
    runHooks.telemetry = [this]() -> const TelemetryState& { return _telemetryState; };
    runHooks.send = [this](TelemetryEvent event) { _telemetry->add(std::move(event)); };
    runHooks.snack = [this](const QString& text) { snack(text); };
    runHooks.rebuild = [this] { refreshMissionRunViews(); };
    runHooks.confirmTerminate = [this](int systemId) { return askTerminateMission(this, systemId); };
    runHooks.guideSteps = [this](const TelemetryState& state) { _guidedFlight->sync(state); };
    runHooks.reconSteps = [this](const TelemetryState& state) { _reconRunControl->sync(state); };
    // True only when the plan recorded for the vehicle equals the plan on the screen now. A
    // vehicle with no recorded plan holds none, and an edit on the screen after the upload makes
    // the answer false.
    runHooks.vehicleHoldsPlan = [this](int systemId) {
        const auto held = _planningState.vehiclePlans.find(systemId);
        return held != _planningState.vehiclePlans.end() && held->second == _planningState.plan;
    };
    _missionRunControl = std::make_unique<MissionRunControl>(_bookkeeping, _clock, std::move(runHooks));
    ReconRunControl::Hooks reconHooks;
    reconHooks.telemetry = [this]() -> const TelemetryState& { return _telemetryState; };
    reconHooks.planning = [this]() -> const MissionPlanningState& { return _planningState; };
    reconHooks.sendPlanning = [this](MissionPlanningEvent event) { _planning->add(std::move(event)); };
    reconHooks.snack = [this](const QString& text) { snack(text); };
    reconHooks.rebuild = [this] { refreshMissionRunViews(); };
    reconHooks.askSettings = [this](int systemId, ReconDialog::StandoffChanged onStandoff) {
        return askReconSettings(this, systemId, std::move(onStandoff));
    };
    reconHooks.sendTelemetry = [this](TelemetryEvent event) { _telemetry->add(std::move(event)); };
    reconHooks.clock = &_clock;
    // Gives the highest message id so far, or 0 without messages. It marks a point in the message
    // list, from which armingReason can tell later messages from older ones.
    reconHooks.lastMessageId = [this] {
        int newest = 0;
        if (_messages)
            for (const VehicleMessage& message : _messages->state().messages) newest = std::max(newest, message.id);
        return newest;
    };
    // Finds the text of the latest arming problem of one vehicle that came after the given message
    // id. With problem messages 4 and 7 and an id of 5, message 7 is returned; with an id of 7
    // there is nothing to report.
    reconHooks.armingReason = [this](int systemId, int afterMessageId) -> std::optional<QString> {
        if (!_messages) return std::nullopt;
        const std::vector<VehicleMessage> problems =
            armingProblemMessages(_messages->state().messages, localTimeOf(_clock.wallNow()), systemId);
        const VehicleMessage* newest = nullptr;
        for (const VehicleMessage& message : problems)
            if (message.id > afterMessageId && (!newest || message.id > newest->id)) newest = &message;
        return newest ? std::optional<QString>(newest->text) : std::nullopt;
    };
    reconHooks.guideMenuPointIs = [this](int systemId, const GeoCoordinate& point) {
        return _guidedFlight->guideMenuPointIs(systemId, point);
    };
    _reconRunControl = std::make_unique<ReconRunControl>(_bookkeeping, *_missionRunControl, std::move(reconHooks));
    // Closes the circle between the controls: the flight commands were needed to build guided
    // flight, and the mission run control to build the reconnaissance control, so these links can
    // only be made now.
    FlightCommandHooks& commandHooks = _commands->hooks();
    commandHooks.beginPendingRun = [this](const DroneStatus& vehicle, MissionRunCommand command) {
        return _missionRunControl->beginPending(vehicle, command);
    };
    commandHooks.armMissionRunTimer = [this](int systemId) { _missionRunControl->armTimer(systemId); };
    commandHooks.terminateMission = [this] { _missionRunControl->onTerminateTap(); };
    commandHooks.reconAltitudeChange = [this](int systemId, const ReconMission& recon, double altitudeM) {
        // The vehicle is looked up again by its id, and the change is dropped when telemetry no
        // longer lists it.
        if (const DroneStatus* vehicle = _telemetryState.vehicles.find(systemId)) {
            _reconRunControl->changeReconAltitude(*vehicle, recon, altitudeM);
        }
    };
    _guidedFlight->hooks().reconAllowed = [this](const DroneStatus& vehicle) {
        return _reconRunControl->reconAllowed(vehicle);
    };
    _planningToolbar = new PlanningToolbar(
        PlanningToolbarContext{_planning, _telemetry, _link, [this](const QString& text) { snack(text); },
                               [this] { closeMenu(); }},
        this);
    _planningToolbar->setDeleteAsk([this] { return showMissionDeleteDialog(this); });

    onLink(_linkState);
    onPlanning(_planningState);
    onTelemetry(_telemetryState);
    updateBanners(true);
    _telemetrySubscription =
        _telemetry->stream().listen([this](const TelemetryState& state) { onTelemetry(state); });
    _linkSubscription = _link->stream().listen([this](const LinkState& state) { onLink(state); });
    _planningSubscription =
        _planning->stream().listen([this](const MissionPlanningState& state) { onPlanning(state); });
    if (_health) {
        _healthSubscription =
            _health->stream().listen([this](const VehicleHealthState&) { _fleetPanel->refreshReadiness(); });
    }
}

MapPage::~MapPage() {
    // The timers call back into the screen: none may outlive it.
    _bookkeeping.missionRunTimers.clear();
}

AskAiAction MapPage::askAiAction() {
    // Only where the assistant is registered (the application, not every test's page).
    if (!sl().isRegistered<AiErrorDiagnosisCubit>()) return {};
    return [this](const VehicleMessage& message) {
        showAiErrorDiagnosisDialog(window(), message, _messages, _telemetry);
    };
}

// Runs before the snack bar host is created, so the bell's callback must read _snackBar when it is
// called. The row and the full-screen toggle are remembered because setBasemap later inserts its
// button between them.
QWidget* MapPage::buildAppBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("map-page-app-bar"));
    bar->setProperty("appBar", true);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(kAppBarHeight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 4, 0);
    row->setSpacing(0);
    _logo = new AppLogo(
        28, [this] { toggleMenu(); }, bar);
    _logo->setObjectName(QStringLiteral("logo"));
    row->addWidget(_logo, 0, Qt::AlignVCenter);
    row->addSpacing(16);
    auto* title = new QLabel(QStringLiteral("即時飛行監控"), bar);
    QFont font = title->font();
    font.setPixelSize(22);
    title->setFont(font);
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    if (_messages) {
        // The copy confirmation takes the place of whatever snack bar is showing.
        _messageBell = new MessageBellButton(
            _messages,
            [this](const QString& text, Clock::Duration duration) { _snackBar->replaceMessage(text, duration); },
            askAiAction(), _clock, bar);
        row->addWidget(_messageBell, 0, Qt::AlignVCenter);
    }
    auto* fullscreen = new FullscreenToggleButton(bar);
    fullscreen->setObjectName(QStringLiteral("fullscreenToggle"));
    row->addWidget(fullscreen, 0, Qt::AlignVCenter);
    _appBarRow = row;
    _fullscreenToggle = fullscreen;
    return bar;
}

void MapPage::setBasemap(std::shared_ptr<BasemapHolder> basemap, SatelliteTiles tiles) {
    // The old button goes first and the pointer is cleared, so a second call never leaves two
    // buttons. A null base map just removes the button.
    delete std::exchange(_basemapMenu, nullptr);
    if (basemap) {
        // Between the message bell and the full-screen toggle.
        _basemapMenu = new BasemapMenuButton(
            basemap, [this](const QString& text, std::chrono::milliseconds duration) { snack(text, duration); },
            _fullscreenToggle->parentWidget());
        // Inserting at the toggle's own index pushes the toggle one place to the right. The
        // position is looked up because it depends on whether a message bell was added.
        _appBarRow->insertWidget(_appBarRow->indexOf(_fullscreenToggle), _basemapMenu, 0, Qt::AlignVCenter);
    }
    _mapArea->setBasemap(std::move(basemap), std::move(tiles));
}

void MapPage::onTelemetry(const TelemetryState& state) {
    const TelemetryState previous = std::exchange(_telemetryState, state);
    // Must come before updateMapArea, which reads the tracks from the same bookkeeping. In the
    // other order the map would draw them one update late.
    recordFlightTracks(_bookkeeping, state);
    updateMapArea();
    _fleetPanel->setFleet(state.vehicles, state.selectedSystemId, state.freshness);
    updateBanners();
    updateMenu(false);

    // The failure can stay in the state over many updates, so it is shown only when it differs
    // from the one before. The same failure in three states in a row gives one message; if it is
    // cleared and comes back, it is shown again. The feedback and the mission failure below follow
    // the same rule.
    if (state.modeChangeFailure && state.modeChangeFailure != previous.modeChangeFailure) {
        const Failure& failure = *state.modeChangeFailure;
        snack(QStringLiteral("飛行模式切換失敗：") +
              (failure.kind == FailureKind::Link && failure.message.contains(QLatin1String("is not connected"))
                   ? QStringLiteral("與機體的連線已中斷")
                   : failure.message));
    }
    if (state.commandFeedback && state.commandFeedback != previous.commandFeedback) {
        snack(commandAcceptedMessage(state.commandFeedback->command, state.commandFeedback->systemId));
    }
    if (state.missionCommandFailure && state.missionCommandFailure != previous.missionCommandFailure) {
        // Both controls hear of each failure, since the state does not say here whether a mission
        // run or a reconnaissance sent the command.
        _missionRunControl->onCommandFailure(*state.missionCommandFailure);
        _reconRunControl->onCommandFailure(*state.missionCommandFailure);
    }
    if (_missionRunControl->syncNeeded(previous, state) || _guidedFlight->guideProgressChanged(previous, state) ||
        _reconRunControl->armingFor()) {
        // Run only when telemetry moved something the runs or guides wait for. While a
        // reconnaissance is arming it runs on each update, even if neither of the two comparisons
        // finds a change.
        _missionRunControl->sync(state);
    }
    // Comes last because the steps above may change the bookkeeping, and the command bar, the
    // guide discs and the mode label are derived from it.
    refreshFlightCommandViews();
}

void MapPage::onLink(const LinkState& state) {
    // Links closed by a new connection run or given up by the serial probe: their vehicles
    // make way at once for the same vehicles heard on the new links.
    for (const int linkId : closedLinkIds(_linkState, state)) _telemetry->add(TelemetryLinkClosed{linkId});
    // Replaced only after the loop, which needs both the old and the new links to find the closed
    // ones.
    _linkState = state;
    updateMapArea();
    _strip->setLink(state);
    updateBanners();
}

void MapPage::onPlanning(const MissionPlanningState& state) {
    const MissionPlanningState previous = std::exchange(_planningState, state);
    // The sidebar gets the plan only when it differs. Other planning changes, such as the progress
    // of a transfer, leave it alone.
    if (state.plan != previous.plan) _planSidebar->setPlan(state.plan);
    updateMenu(false);
    updateBanners();
    // The serial tells a new transfer result from a state that merely repeats the last one.
    // Comparing the accepted flag would miss a second upload with the same outcome.
    if (state.transferSerial != previous.transferSerial && state.transferRecon) {
        _reconRunControl->onReconUploaded(state.transferAccepted);
    }
    // A vehicle that took, gave or cleared a plan since its reconnaissance holds that plan.
    const std::size_t replaced = _bookkeeping.reconReplacedPlan.size();
    std::erase_if(_bookkeeping.reconReplacedPlan, [&state](int id) { return state.vehiclePlans.contains(id); });
    // Entries are only removed here, so a changed size is enough to know that the plan's
    // visibility on the map may have changed.
    if (replaced != _bookkeeping.reconReplacedPlan.size()) updateMapArea();
}

// Both the mission run and the reconnaissance control call this after they changed something. It
// is the place where the racetrack overlays reach the map, so a change to them must end in this
// call.
void MapPage::refreshMissionRunViews() {
    _mapArea->setReconOverlays(_reconRunControl->overlays());
    updateMapArea();
    updateMenu(false);
    refreshFlightCommandViews();
}

// Gathers what the map shows from the telemetry, link, menu and bookkeeping, and passes it on
// whole. It keeps nothing itself, so it can be called after a change to any of these sources.
void MapPage::updateMapArea() {
    const std::optional<int> selected = _telemetryState.selectedSystemId;
    std::vector<GeoCoordinate> missionTrack;
    if (selected) {
        if (auto it = _bookkeeping.missionTracks.find(*selected); it != _bookkeeping.missionTracks.end()) {
            missionTrack = it->second;
        }
    }
    // The mission track is still needed here to sort out the history tracks, so it is moved away
    // only in the call after this one.
    TrackMap beside = historyTracksBesideMission(_bookkeeping.historyTracks, missionTrack, selected);
    _mapArea->setTracks(historyTracksToAircraft(std::move(beside), _telemetryState.vehicles),
                        std::move(missionTrack));
    // A lost connection keeps the vehicles on the map; in the other phases they are hidden.
    _mapArea->setShowVehicles(_linkState.phase == LinkPhase::connected ||
                              _linkState.phase == LinkPhase::disconnected);
    _mapArea->setFollowSelected(_menu != LogoMenu::missionPlanning);
    // Outside planning the map shows the mission the selected vehicle holds: not the plan on
    // the screen once a reconnaissance replaced it on the vehicle.
    _mapArea->setShowPlan(_menu == LogoMenu::missionPlanning || !selected ||
                          !_bookkeeping.reconReplacedPlan.contains(*selected));
    _mapArea->setControlsInset(_menu == LogoMenu::none ? 8.0 : 180.0);
    // Given last, so that the map takes the new vehicles with the tracks, the visibility and the
    // follow setting from above already in place.
    _mapArea->setTelemetry(_telemetryState);
}

// Only asks for the selection. The page goes on showing the old vehicle until the telemetry stream
// brings a state with the new one.
void MapPage::selectVehicle(int systemId) { _telemetry->add(TelemetryVehicleSelected{systemId}); }

bool MapPage::guidingVehicle(int systemId) const { return _bookkeeping.guidingVehicle(systemId); }

void MapPage::refreshFlightCommandViews() {
    if (!_commands || !_guidedFlight) return;
    const TelemetryState& state = _telemetryState;
    const DroneStatus* vehicle = state.selected();
    const bool offered =
        vehicle && _menu != LogoMenu::missionPlanning && _commands->showsCommandBar(vehicle->systemId);
    if (offered) _commandBar->setContent(_commands->commandBarContent(*vehicle, state));
    // Compared so that the right edge is told only about a real change. isHidden reports an
    // explicit hide; isVisible would also be false while the page itself is not on screen, and the
    // comparison would then be wrong.
    if (offered != !_commandBar->isHidden()) {
        _commandBar->setVisible(offered);
        _rightEdge->setCommands(offered ? _commandBar : nullptr);
    }
    _mapArea->setGuideEnabled(_guidedFlight->guideEnabledFor(state));
    _mapArea->setGuideDiscs(_guidedFlight->guideDiscs(state));
    // The strip's mode label reads "GUIDE" only once a guided flight is on its way.
    const VehicleGuide* guide = vehicle ? _bookkeeping.guides.find(vehicle->systemId) : nullptr;
    _strip->setTelemetry(state, flightModeLabel(vehicle, guide && guide->flying && !guide->waitingForClimb));
    // The instruments of a vehicle that no longer answers fade as its map marker does.
    const bool offline = vehicle && state.freshnessOf(vehicle->systemId) == VehicleFreshness::offline;
    // The effect itself records whether the instruments are faded, so no separate flag is needed
    // and a new effect is not made on each update. Setting null deletes the effect, because the
    // widget owns it.
    if (offline != (_instruments->graphicsEffect() != nullptr)) {
        if (offline) {
            auto* fade = new QGraphicsOpacityEffect(_instruments);
            fade->setOpacity(0.45);
            _instruments->setGraphicsEffect(fade);
        } else {
            _instruments->setGraphicsEffect(nullptr);
        }
    }
}

void MapPage::snack(const QString& text, Clock::Duration duration) { _snackBar->showMessage(text, duration); }

// The single way to change the menu. Choosing the open menu again does nothing, so a pending pick
// on the map is not cancelled by it.
void MapPage::showMenu(LogoMenu menu) {
    if (menu == _menu) return;
    if (_menu == LogoMenu::missionPlanning) _planning->add(MissionPickingCancelled{});
    // Set before the refreshes below, because they read _menu to decide on following, the plan,
    // the rows, the banners and the command bar.
    _menu = menu;
    updateMapArea();
    // While planning the fleet panel steps aside and the banners span the full width.
    _fleetPanel->setOffered(_menu != LogoMenu::missionPlanning);
    _planSidebar->setVisible(_menu == LogoMenu::missionPlanning);
    layoutViewArea();
    updateMenu(true);
    updateBanners(true);
    refreshFlightCommandViews();
}

// From a submenu the logo closes the menu altogether; the way back to the main menu is the
// submenu's first row.
void MapPage::toggleMenu() { showMenu(_menu == LogoMenu::none ? LogoMenu::main : LogoMenu::none); }

void MapPage::closeMenu() { showMenu(LogoMenu::none); }

QCoro::Task<void> MapPage::openSettings() {
    closeMenu();
    if (!_settingsRoute) co_return;
    // The page may be destroyed while the settings are open, so `this` must not be used after the
    // wait until the guarded pointer has been checked.
    QPointer<MapPage> self(this);
    // A local copy keeps the callable alive for the whole wait, even if the member is replaced
    // meanwhile.
    SettingsRoute route = _settingsRoute;
    const bool saved = co_await route();
    if (!self || !saved) co_return;
    // Reached only when the settings were saved: the links and, if present, the video are asked to
    // start again, so that they can use the new values.
    _link->add(LinkAutoConnectRequested{});
    if (_liveVideo) _liveVideo->add(LiveVideoRequested{});
}

void MapPage::setLiveVideo(std::shared_ptr<LiveVideoHolder> liveVideo, VideoPlayerFactory makePlayer) {
    // Ended before the overlay is deleted, because the handler writes to _videoSlot and must not
    // run while that pointer dangles.
    _liveVideoSubscription.cancel();
    delete _videoSlot;
    _liveVideo = std::move(liveVideo);
    _videoSlot = new LiveVideoOverlay([this] { swapVideoAndMap(); }, std::move(makePlayer), _clock, _viewArea);
    onLiveVideo(_liveVideo->state());
    _liveVideoSubscription =
        _liveVideo->stream().listen([this](const LiveVideoState& state) { onLiveVideo(state); });
}

void MapPage::onLiveVideo(const LiveVideoState& state) {
    const LiveVideoStatus previous = std::exchange(_liveVideoStatus, state.status);
    // With video gone the map returns to the main view.
    if (state.status == LiveVideoStatus::off && previous != LiveVideoStatus::off) _videoAsked = false;
    _videoSlot->setState(state);
    layoutViewArea();
}

void MapPage::swapVideoAndMap() {
    _videoAsked = !_videoAsked;
    layoutViewArea();
}

// The operator's choice is kept apart from what is shown. With the video as the main view, opening
// mission planning brings the map to the front, and leaving planning brings the video back without
// another tap.
bool MapPage::videoPrimary() const {
    return _videoAsked && _liveVideoStatus != LiveVideoStatus::off && _menu != LogoMenu::missionPlanning;
}

std::vector<LogoMenuItem> MapPage::menuItems() {
    // The selected id counts only while telemetry still lists that vehicle; otherwise the
    // execution row is disabled.
    const std::optional<int> selected =
        _telemetryState.selected() ? _telemetryState.selectedSystemId : std::nullopt;
    switch (_menu) {
        case LogoMenu::none:
            return {};
        case LogoMenu::main:
            return {
                LogoMenuEntry{QStringLiteral("設定"), [this] { openSettings(); }},
                LogoMenuEntry{QStringLiteral("任務規劃"), [this] { showMenu(LogoMenu::missionPlanning); }},
                LogoMenuEntry{QStringLiteral("任務執行"), [this] { showMenu(LogoMenu::missionExecution); },
                                false,
                                selected && _bookkeeping.hasMissionRoute(selected, _planningState.plan)},
            };
        case LogoMenu::missionPlanning: {
            std::vector<LogoMenuItem> rows{
                LogoMenuEntry{QStringLiteral("回到主選單"), [this] { showMenu(LogoMenu::main); }},
                std::nullopt,
            };
            // The planning rows come from the toolbar and are appended below the way back and the
            // empty row. An entry without a value stands for a row that is not an action.
            const std::vector<LogoMenuItem> tools = _planningToolbar->rows();
            rows.insert(rows.end(), tools.begin(), tools.end());
            return rows;
        }
        case LogoMenu::missionExecution: {
            MissionRunControl& runs = *_missionRunControl;
            return {
                LogoMenuEntry{QStringLiteral("回到主選單"), [this] { showMenu(LogoMenu::main); }},
                std::nullopt,
                LogoMenuEntry{runs.runRowLabel(), [this] { _missionRunControl->onRunTap(_planningState.plan); },
                              false, runs.runRowEnabled(_planningState.plan)},
                LogoMenuEntry{QStringLiteral("變更高度"), [this] { _commands->onChangeAltitudeTap(); }, false,
                              runs.armedRowsEnabled()},
                LogoMenuEntry{QStringLiteral("變更速度"), [this] { _commands->onChangeSpeedTap(); }, false,
                              runs.armedRowsEnabled()},
                LogoMenuEntry{QStringLiteral("降落"), [this] { _commands->onLandTap(); }, false,
                              runs.armedRowsEnabled()},
                LogoMenuEntry{QStringLiteral("終止任務"), [this] { _missionRunControl->onTerminateTap(); }, false,
                              runs.terminateEnabled()},
            };
        }
    }
    return {};
}

void MapPage::updateMenu(bool force) {
    const std::vector<LogoMenuItem> items = menuItems();
    // Only the visible parts of a row are compared, as its action is a callable and cannot be. The
    // page's own actions read its state when they run, so an unchanged menu can safely keep its
    // old ones.
    std::vector<std::tuple<QString, bool, bool>> look;
    for (const LogoMenuItem& item : items) {
        if (item) {
            look.emplace_back(item->label, item->selected, item->enabled);
        } else {
            look.emplace_back(QString(), false, false);
        }
    }
    // Telemetry arrives many times a second; the menu is rebuilt only when a row changes.
    if (!force && look == _menuLook && (_menuFrame || items.empty())) return;
    _menuLook = std::move(look);
    if (_menuFrame) {
        // A row's action may be running: the old menu goes at once from the screen and later
        // from memory.
        _menuFrame->hide();
        _menuFrame->deleteLater();
    }
    _menuFrame = nullptr;
    if (!items.empty()) {
        _menuFrame = new LogoMenuFrame(items, _body);
        _menuFrame->show();
    }
    layoutBody();
}

void MapPage::updateBanners(bool force) {
    const std::vector<DroneStatus> inFailsafe = _telemetryState.inFailsafe();
    std::vector<std::pair<int, std::uint32_t>> failsafes;
    for (const DroneStatus& vehicle : inFailsafe)
        failsafes.emplace_back(vehicle.systemId, vehicle.failsafeFlags);
    const std::optional<QString> linkText = linkBannerText(_linkState);
    const auto& failure = _telemetryState.failure;
    const std::optional<QString> failureText =
        failure ? std::optional<QString>(failure->message) : std::nullopt;
    const bool fleetShown =
        DroneFleetPanel::isShownFor(_telemetryState.vehicles) && _menu != LogoMenu::missionPlanning;
    // The fleet panel belongs to the comparison because the width of the banners depends on it,
    // even when no text changes.
    auto look = std::make_tuple(std::move(failsafes), linkText, failureText, fleetShown);
    const std::optional<QString> hint =
        _menu == LogoMenu::missionPlanning ? planningHintText(_planningState) : std::nullopt;
    // Telemetry arrives many times a second; the banners change far less often.
    if (!force && look == _bannerLook && hint == _planningHint->text()) return;
    _bannerLook = std::move(look);
    _failsafeBanner->setVehicles(inFailsafe);
    _linkBanner->setMessage(linkText.value_or(QString()));
    _linkBanner->setVisible(linkText.has_value());
    _telemetryBanner->setMessage(failureText.value_or(QString()));
    _telemetryBanner->setVisible(failureText.has_value());
    _planningHint->setText(hint);
    // Showing, hiding or rewording a banner changes the height of the column, which is set by
    // hand.
    layoutViewArea();
}

void MapPage::layoutBody() {
    _menuBarrier->setGeometry(_body->rect());
    // Only the main menu closes on a tap beside it. The planning and execution menus leave the
    // barrier hidden, so the map stays usable while they are open.
    _menuBarrier->setVisible(_menu == LogoMenu::main);
    // Raised before the menu frame, which then lands on top. In the other order the barrier would
    // take the taps meant for the menu's rows.
    _menuBarrier->raise();
    if (_menuFrame) {
        _menuFrame->adjustSize();
        _menuFrame->move(kMenuPosition);
        _menuFrame->raise();
    }
}

// Places the children of the view area by hand, first the geometry and then the stacking. It works
// only from the current state and the area's size, so repeated calls give the same result.
void MapPage::layoutViewArea() {
    const QSize area = _viewArea->size();
    const QRect whole(QPoint(0, 0), area);
    // In an area 720 px high the corner view starts at x 316 and y 720 - 8 - 200 = 512.
    const QRect corner(QPoint(kCornerLeft, area.height() - kCornerInset - kCornerSize.height()), kCornerSize);
    const bool videoMain = videoPrimary();
    _mapSlot->setGeometry(videoMain ? corner : whole);
    _mapSlot->setPip(videoMain);
    _mapArea->setMapIsMain(!videoMain);
    if (_videoSlot) {
        _videoSlot->setGeometry(videoMain ? whole : corner);
        _videoSlot->setPip(!videoMain);
    }

    const bool fleetShown =
        DroneFleetPanel::isShownFor(_telemetryState.vehicles) && _menu != LogoMenu::missionPlanning;
    // With the fleet panel shown, a 1280 px wide area leaves 1064 px for the banners. The lower
    // bound keeps the width from turning negative in a very narrow window.
    const int bannerWidth = std::max(0, area.width() - (fleetShown ? kFleetClearance : 0));
    // isHidden is asked because it reports only an explicit hide. Before the page is on screen
    // isVisible is false for each banner, and the column would be hidden along with them.
    const bool anyBanner =
        !_failsafeBanner->isHidden() || !_linkBanner->isHidden() || !_telemetryBanner->isHidden() ||
        !_planningHint->isHidden();
    if (anyBanner) {
        QLayout* banners = _bannerColumn->layout();
        // Brings the layout up to date after banners were shown, hidden or reworded, so that the
        // height read next is not the old one.
        banners->activate();
        // Text that wraps needs more height in a narrower column, so the height is asked for the
        // actual width whenever the layout supports that.
        const int height = banners->hasHeightForWidth() ? banners->totalHeightForWidth(bannerWidth)
                                                        : banners->totalSizeHint().height();
        _bannerColumn->setGeometry(0, 0, bannerWidth, height);
    }
    _bannerColumn->setVisible(anyBanner);

    _instruments->move(kInstrumentsInset, area.height() - kInstrumentsInset - _instruments->height());
    _rightEdge->relayout();
    _planSidebar->setGeometry(area.width() - kSidebarInset - MissionPlanSidebar::kWidth, kSidebarTop,
                              MissionPlanSidebar::kWidth,
                              std::max(0, area.height() - kSidebarTop - kSidebarInset));

    // Main view, banners, instruments, corner view, right edge.
    QWidget* mainView = _mapSlot;
    QWidget* cornerView = _videoSlot;
    // Swapped to match the geometry above, so the full-size view always goes to the bottom and the
    // small one above it. The video slot may still be null, hence the checks below.
    if (videoMain) std::swap(mainView, cornerView);
    if (mainView) mainView->lower();
    // Each raise puts its widget above those raised before, so the order of these calls is the
    // stacking order. A new child of the view area needs its place in this list.
    _bannerColumn->raise();
    _instruments->raise();
    if (cornerView) cornerView->raise();
    _fleetPanel->raise();
    _planSidebar->raise();
    if (_commandBar && !_commandBar->isHidden()) _commandBar->raise();
}

// The view area and the body place some children by hand, and this is how their resizes reach the
// layout functions. The event is only observed: the base class's result is returned, so the widget
// still handles its own resize.
bool MapPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == _viewArea) layoutViewArea();
        if (watched == _body) layoutBody();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kestrix
