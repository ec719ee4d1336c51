/*
 * Draws the flat map and keeps its seven layers in step with telemetry, the mission plan, recon
 * overlays, guide discs and tracks. Setters compare or store the new value, rebuild the layers
 * that depend on it and pass it on to the 3D globe area if one exists. Presses on mission markers
 * become planning events; the changed plan comes back through the planning subscription, and only
 * then do the markers move. Following the selected vehicle works by comparison: a snapshot is
 * taken before a change and reconcileFollow then decides between recentring, a small shift or
 * nothing. The globe area lives only while the globe is the shown base map and gets the whole
 * stored state when it is made.
 */
#include "flight_view/map_area.h"

#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "flight_view/guide_point_menu.h"
#include "flight_view/map_3d_area.h"
#include "flight_view/map_base_layer.h"
#include "flight_view/map_overlay_lines.h"
#include "flight_view/map_point_markers.h"
#include "flight_view/map_zoom_buttons.h"
#include "flight_view/vehicle_marker.h"
#include "maps/map_basemap_switcher.h"
#include "maps/map_view.h"
#include "maps/marker_layer.h"
#include "maps/polyline_layer.h"
#include "mission/mission_item_codec.h"

namespace kestrix {

namespace {

// The zoom and base-map controls never sit closer than this to the map's top edge.
constexpr int kControlsTopMargin = 8;

// Takes away the gestures that would shift the map while a marker is dragged; the other gestures
// stay available.
constexpr MapInteractions kDragInteractions =
    kAllMapInteractions &
    ~(MapInteractions(MapInteraction::DragPan) | MapInteraction::FlingPan | MapInteraction::PinchMove);

// One mission marker as the layer should hold it.
struct WantedMarker {
    // Becomes the marker's object name and its key in the maps below, so it must be unique within
    // one rebuild. The sequence of keys decides whether the layer is laid out again.
    QString key;
    GeoCoordinate point;
    // Width and height of the square marker, read only when the marker is made.
    double side = 0.0;
    // Identifies the look; the marker is painted again when it changes.
    QString look;
    // Replaced only when look differs, so whatever a painter captures must also show in look, or
    // the old drawing stays.
    MapMarker::Painter painter;
    // Connects the marker's signals; given only when the marker is made.
    std::function<void(MapMarker*)> wire;
    // This and draggable are applied only when the marker is made; a later change under the same
    // key has no effect.
    bool interactive = false;
    bool draggable = false;
    // Applied on each rebuild, unlike the two flags above; it selects the closed-hand cursor.
    bool dragging = false;
};

}  // namespace

// Copies the current planning state before subscribing, so the first mission build has a plan to
// draw. The callback given to the follow pause recentres on the selected vehicle.
MapArea::MapArea(std::shared_ptr<PlanningHolder> planning, Clock& clock, QWidget* parent)
    : QWidget(parent),
      _planning(std::move(planning)),
      _planningState(_planning->state()),
      _followPause(clock, [this] { followVehicle(true); }),
      _tapFilter(clock) {
    setObjectName(QStringLiteral("map-area"));
    _mapView = new MapView(clock, this);
    _mapView->setObjectName(QStringLiteral("map-view"));
    _mapView->setBackgroundColor(QColor::fromRgba(0xFFE0E0E0));
    // Only the zoom buttons stop at 3; the view itself goes as far out as the world allows.
    _mapView->setZoomLimits(0.0, 21.0);
    _mapView->setCamera(MapCamera{kDefaultCenter, kInitialZoom, 0.0});

    _historyLines = new PolylineLayer(this);
    _historyLines->setObjectName(QStringLiteral("history-tracks"));
    _reconLines = new PolylineLayer(this);
    _reconLines->setObjectName(QStringLiteral("recon-outlines"));
    _reconTargets = new MarkerLayer(this);
    _reconTargets->setObjectName(QStringLiteral("recon-targets"));
    _vehicles = new MarkerLayer(this);
    _vehicles->setObjectName(QStringLiteral("vehicle-markers"));
    _missionLines = new PolylineLayer(this);
    _missionLines->setObjectName(QStringLiteral("mission-lines"));
    _missionMarkers = new MarkerLayer(this);
    _missionMarkers->setObjectName(QStringLiteral("mission-markers"));
    _guideMarkers = new MarkerLayer(this);
    _guideMarkers->setObjectName(QStringLiteral("guide-markers"));
    for (MapLayer* layer :
         std::initializer_list<MapLayer*>{_historyLines, _reconLines, _reconTargets, _vehicles, _missionLines,
                                          _missionMarkers, _guideMarkers}) {
        // The view receives the layers in list order: tracks and recon outlines first, then
        // vehicles, mission and guide markers.
        _mapView->addLayer(layer);
    }

    // A child of this area and not of the map view, so that placeControls can position it in the
    // area's own coordinates and raise it above the view.
    _zoomButtons = new MapZoomButtons([this] { zoomBy(1.0); }, [this] { zoomBy(-1.0); }, this);

    connect(_mapView, &MapView::ready, this, [this] { onMapReady(); });
    connect(_mapView, &MapView::cameraChanged, this,
            [this](const MapCamera& camera, bool byGesture) { onCameraChanged(camera, byGesture); });
    // The global position is passed along because the tap filter is armed and asked in global
    // coordinates.
    connect(_mapView, &MapView::tapped, this,
            [this](GeoCoordinate point, QPointF, QPointF global) { handleMapTap(point, global); });

    // Needed here because onPlanning rebuilds only on a difference; without this call an already
    // loaded plan would stay undrawn until its next edit.
    rebuildMission();
    _planningSubscription =
        _planning->stream().listen([this](const MissionPlanningState& state) { onPlanning(state); });
}

// Both the pause and the subscription hold callbacks that capture this area, so they are stopped
// before its members and child widgets go.
MapArea::~MapArea() {
    _followPause.cancel();
    _planningSubscription = {};
}

// ---------------------------------------------------------------------------------------------
// Inputs

MapArea::FollowInputs MapArea::followInputs() const {
    // A snapshot of what following depends on. Setters must take it before they change a field,
    // since reconcileFollow compares it with the values afterwards. The position stays empty when
    // nothing is selected or the selected vehicle has no position.
    FollowInputs inputs;
    inputs.selectedSystemId = _telemetry.selectedSystemId;
    if (const DroneStatus* selected = _telemetry.selected(); selected && selected->position) {
        inputs.selectedPosition = GeoCoordinate{selected->position->latitude, selected->position->longitude};
    }
    inputs.showVehicles = _showVehicles;
    inputs.followSelected = _followSelected;
    return inputs;
}

// The order matters: the follow snapshot and the home comparison read the old telemetry, so both
// come before the exchange. The old state is then kept until rebuildVehicles has compared
// individual vehicles against it.
void MapArea::setTelemetry(const TelemetryState& state) {
    const FollowInputs before = followInputs();
    // A missing selection counts as having no home. Losing a selected vehicle that had a home is
    // therefore a change, while going from no selection to a vehicle without a home is not.
    const bool homeChanged = [&] {
        const DroneStatus* a = _telemetry.selected();
        const DroneStatus* b = state.selected();
        return (a ? a->home : std::nullopt) != (b ? b->home : std::nullopt);
    }();
    const TelemetryState previous = std::exchange(_telemetry, state);
    rebuildVehicles(&previous);
    // The mission layers draw the selected vehicle's home point and use it for the lines.
    if (homeChanged) rebuildMission();
    // The target discs carry vehicle numbers only while several vehicles are known.
    if ((_telemetry.vehicles.size() > 1) != _reconSeveral) rebuildRecon();
    reconcileFollow(before);
    if (_globe) _globe->setTelemetry(_telemetry);
}

// The mission is rebuilt too, because the home point is shown only together with the vehicles. No
// previous telemetry is passed, so each marker is set again.
void MapArea::setShowVehicles(bool show) {
    if (show == _showVehicles) return;
    const FollowInputs before = followInputs();
    _showVehicles = show;
    rebuildVehicles();
    rebuildMission();
    reconcileFollow(before);
    if (_globe) _globe->setShowVehicles(show);
}

void MapArea::setFollowSelected(bool follow) {
    if (follow == _followSelected) return;
    const FollowInputs before = followInputs();
    _followSelected = follow;
    reconcileFollow(before);
    if (_globe) _globe->setFollowSelected(follow);
}

// Selecting another vehicle or turning following on ends a running pause and recentres. A mere
// position change asks for a small shift only, which followVehicle refuses while paused. For
// example, going from vehicle 1 to 2 recentres at once, but a new position of vehicle 2 during a
// pause leaves the map alone.
void MapArea::reconcileFollow(const FollowInputs& before) {
    const FollowInputs now = followInputs();
    // With following off there is nothing to resume, so the pause is dropped.
    if (!now.followSelected) {
        _followPause.cancel();
        return;
    }
    const bool selectionChanged = now.selectedSystemId != before.selectedSystemId;
    const bool followTurnedOn = !before.followSelected;
    if (selectionChanged || followTurnedOn) _followPause.cancel();
    // A visibility change asks for a recentre without cancelling the pause, so a map the user has
    // just moved stays put.
    if (now.showVehicles != before.showVehicles || selectionChanged || followTurnedOn) {
        followVehicle(true);
    } else if (now.selectedPosition != before.selectedPosition) {
        followVehicle(false);
    }
}

// The controls belong to the main map only; the choice is stored so that a globe made later starts
// with it.
void MapArea::setMapIsMain(bool main) {
    _mapIsMain = main;
    _zoomButtons->setVisible(main);
    if (_basemapSwitcher) _basemapSwitcher->setVisible(main);
    if (_globe) _globe->setShowControls(main);
}

// Removes the old layer and switcher first; a null base map ends there, leaving neither. The old
// switcher is deleted immediately, so this must not be called from one of its own signal handlers.
void MapArea::setBasemap(std::shared_ptr<BasemapHolder> basemap, SatelliteTiles tiles) {
    delete std::exchange(_baseLayer, nullptr);
    delete std::exchange(_basemapSwitcher, nullptr);
    _basemapHolder = basemap;
    _basemapSubscription = basemap ? basemap->stream().listen([this](const BasemapState&) { updateGlobe(); })
                                   : Subscription();
    updateGlobe();
    if (!basemap) return;
    _baseLayer = new MapBaseLayer(_mapView, basemap, std::move(tiles), this);
    _basemapSwitcher = new MapBasemapSwitcher(std::move(basemap), this);
    // The new switcher takes over the state setMapIsMain gave the zoom buttons. isVisibleTo is
    // used because isVisible would be false while the area itself is not on screen yet.
    _basemapSwitcher->setVisible(_zoomButtons->isVisibleTo(this));
    placeControls();
}

void MapArea::setControlsBottomClearance(int clearance) {
    if (clearance == _controlsBottomClearance) return;
    _controlsBottomClearance = clearance;
    if (_globe) _globe->setControlsBottomClearance(clearance);
    placeControls();
}

// Neither pointer is owned, and the globe area keeps a reference to the scene, so the scene must
// outlive it. Passing null for either removes the globe area.
void MapArea::setGlobe(MapScene3D* scene, EmbeddedViewBuilder* builder) {
    _globeScene = scene;
    _globeBuilder = builder;
    updateGlobe();
}

// The globe area exists only while the globe is the shown base map; the scene keeps its state
// for the next one.
void MapArea::updateGlobe() {
    // The globe needs a scene, a view builder and a base-map holder, besides being the kind shown.
    // This runs on each base-map state, so it must cope with repeated calls.
    const bool wanted = _globeScene && _globeBuilder && _basemapHolder &&
                        _basemapHolder->state().shown() == BasemapKind::globe3d;
    if (!wanted) {
        // Later: the change may come from a press on the globe's own base-map switcher.
        if (Map3DArea* globe = std::exchange(_globe, nullptr)) {
            // The globe is silenced and hidden at once because its deletion waits for the event
            // loop; until then it must neither use the scene nor cover the flat map. The member is
            // already null, so no setter forwards to it any more.
            globe->leave();
            globe->hide();
            globe->deleteLater();
        }
        return;
    }
    // An unrelated base-map change must not replace a running globe.
    if (_globe) return;
    // Shares the planning holder, so edits made on the globe also reach the flat map's plan, and
    // the other way round.
    _globe = new Map3DArea(*_globeScene, *_globeBuilder, _planning, _basemapHolder, this);
    _globe->setGeometry(rect());
    _globe->show();
    _globe->raise();
    pushAllToGlobe();
}

// Existing vehicle markers read the member when tapped, so a new callback applies to them without
// a rebuild.
void MapArea::setOnSelectVehicle(std::function<void(int)> onSelect) {
    _onSelectVehicle = std::move(onSelect);
    if (_globe) _globe->setOnSelectVehicle(_onSelectVehicle);
}

void MapArea::setGuideActions(MapGuideActions actions) {
    _guideActions = std::move(actions);
    if (_globe) _globe->setGuideActions(_guideActions);
}

// Read at the moment of a tap, where it decides between the guide action and a planning event;
// nothing needs redrawing.
void MapArea::setGuideEnabled(bool enabled) {
    _guideEnabled = enabled;
    if (_globe) _globe->setGuideEnabled(enabled);
}

// A new globe area starts from its own defaults, so it needs each stored input once. A setter that
// forwards to the globe must have its counterpart here, or a globe opened later misses that value
// until it next changes. The globe must exist when this is called.
void MapArea::pushAllToGlobe() {
    _globe->setOnSelectVehicle(_onSelectVehicle);
    _globe->setGuideActions(_guideActions);
    _globe->setGuideEnabled(_guideEnabled);
    _globe->setShowControls(_mapIsMain);
    _globe->setControlsInset(_controlsInset);
    _globe->setControlsBottomClearance(_controlsBottomClearance);
    _globe->setShowVehicles(_showVehicles);
    _globe->setFollowSelected(_followSelected);
    _globe->setReconOverlays(_reconOverlays);
    _globe->setHistoryTracks(_historyTracks);
    _globe->setGuideDiscs(_guideDiscs);
    _globe->setTelemetry(_telemetry);
}

void MapArea::setControlsInset(double inset) {
    if (inset == _controlsInset) return;
    _controlsInset = inset;
    // Starts from the inset now shown and not from the previous target, so a change in
    // mid-animation does not make the buttons jump.
    _insetAnimation.start(_shownInset, inset);
    if (_globe) _globe->setControlsInset(inset);
}

void MapArea::setGuideDiscs(std::vector<GuideDisc> discs) {
    // More than a saving: rebuildGuides replaces the menus, so rebuilding for an equal list could
    // take away a menu between press and release.
    if (discs == _guideDiscs) return;
    _guideDiscs = std::move(discs);
    rebuildGuides();
    if (_globe) _globe->setGuideDiscs(_guideDiscs);
}

void MapArea::setReconOverlays(std::vector<ReconOverlay> overlays) {
    if (overlays == _reconOverlays) return;
    _reconOverlays = std::move(overlays);
    rebuildRecon();
    if (_globe) _globe->setReconOverlays(_reconOverlays);
}

void MapArea::setTracks(TrackMap historyTracks, std::vector<GeoCoordinate> missionTrack) {
    if (historyTracks != _historyTracks) {
        _historyTracks = std::move(historyTracks);
        // Forgetting the selection the lines were drawn for forces refreshHistory to draw again,
        // even though the selection is the same.
        _historyDrawnFor.reset();
        if (_globe) _globe->setHistoryTracks(_historyTracks);
    }
    refreshHistory();
    if (missionTrack != _missionTrack) {
        _missionTrack = std::move(missionTrack);
        rebuildMission();
    }
}

// Rebuilds only for changes that alter the drawing: the plan, or the place where a waypoint would
// be inserted. During a drag this is the step that moves the marker, after the moved event has
// changed the plan.
void MapArea::onPlanning(const MissionPlanningState& state) {
    const MissionPlanningState before = std::exchange(_planningState, state);
    if (state.plan != before.plan || state.insertBeforeWaypointIndex != before.insertBeforeWaypointIndex ||
        state.insertBeforeLanding != before.insertBeforeLanding) {
        rebuildMission();
    }
}

// ---------------------------------------------------------------------------------------------
// Camera

void MapArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _mapView->setGeometry(rect());
    if (_globe) _globe->setGeometry(rect());
    placeControls();
}

void MapArea::placeControls() {
    // Sizes are settled first because the column height below is computed from them.
    _zoomButtons->adjustSize();
    // The inset is fractional while it is being animated.
    const int x = static_cast<int>(std::lround(_shownInset));
    // The zoom buttons, an 8 px gap and the base-map switcher, centred on the left edge.
    int column = _zoomButtons->height();
    if (_basemapSwitcher) {
        _basemapSwitcher->adjustSize();
        column += 8 + _basemapSwitcher->height();
    }
    // On a low window the centred column would reach into the bottom band; it moves up just
    // enough to clear it, but not past the top margin.
    const int lowest = height() - _controlsBottomClearance - column;
    // With a height of 600, a column of 200 and a clearance of 300, the centred top is 200 and
    // lowest is 100, so the column starts at 100. With a clearance of 450 lowest is -50 and the
    // top margin of 8 wins, even though the column then reaches into the covered band.
    const int top = std::max(std::min((height() - column) / 2, lowest), kControlsTopMargin);
    _zoomButtons->move(x, top);
    if (_basemapSwitcher) _basemapSwitcher->move(x, top + _zoomButtons->height() + 8);
    _zoomButtons->raise();
    if (_basemapSwitcher) _basemapSwitcher->raise();
}

// Following, the zoom buttons and drags do nothing before this point. The recentre makes up for
// positions that arrived earlier.
void MapArea::onMapReady() {
    _mapReady = true;
    followVehicle(true);
}

// The previous street mode is passed in, so the result may depend on it as well as on the zoom.
// Only a change marked as a gesture pauses following.
void MapArea::onCameraChanged(const MapCamera& camera, bool byGesture) {
    _streetMode = streetRenderModeAt(camera.zoom, _streetMode);
    if (byGesture && _followSelected) _followPause.gesture();
}

// Keeps the centre and rotation; zoomButtonTarget turns the step of plus or minus one into the
// zoom to use.
void MapArea::zoomBy(double delta) {
    if (!_mapReady) return;
    MapCamera camera = _mapView->camera();
    camera.zoom = zoomButtonTarget(camera.zoom, delta);
    _mapView->setCamera(camera);
}

// Empty while vehicles are hidden, which also stops the map from following a vehicle nobody can
// see.
std::optional<GeoCoordinate> MapArea::visibleVehiclePosition() const {
    if (!_showVehicles) return std::nullopt;
    const DroneStatus* selected = _telemetry.selected();
    if (!selected || !selected->position) return std::nullopt;
    return GeoCoordinate{selected->position->latitude, selected->position->longitude};
}

// With recenter the vehicle goes to the middle. Without it the map moves only when followShift
// returns a shift for the vehicle's place on screen.
void MapArea::followVehicle(bool recenter) {
    if (!_mapReady || _followPause.isPaused() || !_followSelected) return;
    const std::optional<GeoCoordinate> vehicle = visibleVehiclePosition();
    if (!vehicle) return;
    if (recenter) {
        _mapView->setCenter(*vehicle);
        return;
    }
    const MapViewport viewport = _mapView->viewport();
    const std::optional<QPointF> shift = followShift(viewport.toScreen(*vehicle), viewport.size());
    if (!shift) return;
    // The shift is in screen pixels: with the view centre at (400, 300) and a shift of (50, 0),
    // the coordinate now under (450, 300) becomes the new centre.
    _mapView->setCenter(viewport.toCoordinate(viewport.viewCenter() + *shift));
}

// ---------------------------------------------------------------------------------------------
// Taps and drags

void MapArea::handleMapTap(const GeoCoordinate& point, const QPointF& globalPosition) {
    // A tap during a marker drag belongs to the drag.
    if (_draggedWaypointIndex || _draggingLanding) return;
    // Marker taps, drag starts and guide menu presses arm this filter, so that the same press is
    // not handled as a map tap too.
    if (_tapFilter.shouldIgnore(globalPosition)) return;
    // Guide mode takes the tap even when no callback is set; the plan is never edited from here
    // while it is on.
    if (_guideEnabled) {
        if (_guideActions.onMapTap) {
            // A copy, because the callback may replace the guide actions and would otherwise
            // destroy itself while running.
            auto onTap = _guideActions.onMapTap;
            onTap(point);
        }
        return;
    }
    _planning->add(MissionMapTapped{point});
}

// Remembers how far the marker's point lies from the pointer, so the marker does not jump to the
// pointer when grabbed. With the point at (200, 150) and the pointer at (206, 155) the offset is
// (-6, -5); a later pointer at (306, 255) gives (300, 250). Returns false, leaving the offset
// alone, if the map cannot convert positions yet.
bool MapArea::captureDragGrab(const GeoCoordinate& point, const QPointF& globalPosition) {
    if (!_mapReady || _mapView->size().isEmpty()) return false;
    const QPointF local = _mapView->mapFromGlobal(globalPosition);
    _dragGrab = _mapView->toScreen(point) - local;
    return true;
}

// Uses the offset stored by captureDragGrab, so it is meaningful only during a drag. Empty when
// the map is not ready or has no size.
std::optional<GeoCoordinate> MapArea::latLngAtPointer(const QPointF& globalPosition) const {
    if (!_mapReady || _mapView->size().isEmpty()) return std::nullopt;
    const QPointF local = _mapView->mapFromGlobal(globalPosition);
    return _mapView->toCoordinate(local + _dragGrab);
}

// Derived from the two drag fields, so it must be called after they have been changed.
void MapArea::updateInteractions() {
    const bool dragging = _draggedWaypointIndex || _draggingLanding;
    _mapView->setInteractions(dragging ? kDragInteractions : kAllMapInteractions);
}

void MapArea::beginWaypointDrag(int index, const QPointF& globalPosition) {
    const MissionPlan& plan = _planningState.plan;
    // The index comes from a marker's signal and is checked against the current plan before use.
    if (index < 0 || index >= static_cast<int>(plan.waypoints.size())) return;
    // Done before any drag state is set: if it fails, no drag starts, and the later move and end
    // calls return at their guards.
    if (!captureDragGrab(plan.waypoints[static_cast<std::size_t>(index)].position, globalPosition)) return;
    _tapFilter.arm(globalPosition);
    _draggedWaypointIndex = index;
    _draggingLanding = false;
    updateInteractions();
    // Gives the dragged marker its closed-hand cursor; the keys are unchanged, so the marker
    // object stays.
    rebuildMission();
}

// Does not touch the marker. It reports the new position, and the marker follows once the changed
// plan arrives in onPlanning.
void MapArea::updateWaypointDrag(const QPointF& globalPosition) {
    if (!_draggedWaypointIndex) return;
    if (const std::optional<GeoCoordinate> point = latLngAtPointer(globalPosition)) {
        _planning->add(MissionWaypointMoved{*_draggedWaypointIndex, *point});
    }
}

// Sends no event, since the last move already reported the final position. It returns the map's
// gestures and the normal cursor.
void MapArea::endWaypointDrag() {
    if (!_draggedWaypointIndex) return;
    _draggedWaypointIndex.reset();
    updateInteractions();
    rebuildMission();
}

// The same course as a waypoint drag, with a flag in place of an index. Starting either kind
// clears the other, so at most one drag is active.
void MapArea::beginLandingDrag(const QPointF& globalPosition) {
    const MissionPlan& plan = _planningState.plan;
    if (!plan.landing) return;
    if (!captureDragGrab(plan.landing->position, globalPosition)) return;
    _tapFilter.arm(globalPosition);
    _draggingLanding = true;
    _draggedWaypointIndex.reset();
    updateInteractions();
    rebuildMission();
}

void MapArea::updateLandingDrag(const QPointF& globalPosition) {
    if (!_draggingLanding) return;
    if (const std::optional<GeoCoordinate> point = latLngAtPointer(globalPosition)) {
        _planning->add(MissionLandingMoved{*point});
    }
}

void MapArea::endLandingDrag() {
    if (!_draggingLanding) return;
    _draggingLanding = false;
    updateInteractions();
    rebuildMission();
}

// Arms the filter first, so this tap is not also taken as a tap on the map beneath the marker.
void MapArea::tapWaypoint(int index, const QPointF& globalPosition) {
    _tapFilter.arm(globalPosition);
    _planning->add(MissionWaypointTapped{index});
}

void MapArea::tapLanding(const QPointF& globalPosition) {
    _tapFilter.arm(globalPosition);
    _planning->add(MissionLandingTapped{});
}

// ---------------------------------------------------------------------------------------------
// Layers

void MapArea::rebuildVehicles(const TelemetryState* previous) {
    // Hidden vehicles give an empty order, so the code below removes the markers without a
    // separate path.
    const std::vector<const DroneStatus*> order =
        _showVehicles ? vehicleMarkerOrder(_telemetry) : std::vector<const DroneStatus*>{};
    std::vector<int> ids;
    ids.reserve(order.size());
    for (const DroneStatus* status : order) ids.push_back(status->systemId);
    // Only the vehicles whose entry changed need their marker set again, unless the order, the
    // selection, the freshness or the labels changed.
    const bool everyMarker = !previous || ids != _vehicleOrder ||
                             previous->selectedSystemId != _telemetry.selectedSystemId ||
                             !previous->freshness.sameAs(_telemetry.freshness) ||
                             (previous->vehicles.size() > 1) != (_telemetry.vehicles.size() > 1);
    // Comes after the everyMarker test, which needs the old order; the new one is stored at the
    // end of this block.
    if (ids != _vehicleOrder) {
        // The drawing order changed (a vehicle came or went, or the selection moved): lay the
        // layer out again, keeping the marker objects.
        const QList<MapMarker*> shown = _vehicles->markers();
        // Taken out and added again below, because the layer must hold the markers in the new
        // order. Objects are reused, so their signal connections survive.
        for (MapMarker* marker : shown) _vehicles->takeMarker(marker);
        std::map<int, QPointer<VehicleMapMarker>> kept;
        for (int id : ids) {
            VehicleMapMarker* marker = nullptr;
            // The stored pointer becomes null if the marker was deleted elsewhere; such a vehicle
            // gets a new one.
            if (auto it = _vehicleMarkers.find(id); it != _vehicleMarkers.end() && it->second) {
                marker = it->second;
            } else {
                marker = new VehicleMapMarker(id);
                // Captures the id and not the status, which belongs to one telemetry state only.
                connect(marker, &MapMarker::tapped, this, [this, id](QPointF) {
                    if (_onSelectVehicle) {
                        auto select = _onSelectVehicle;
                        select(id);
                    }
                });
            }
            _vehicles->addMarker(marker);
            kept[id] = marker;
        }
        for (auto& [id, marker] : _vehicleMarkers) {
            // These markers left the layer above and were not added again. Deletion is deferred so
            // that a marker whose own tap led here outlives its signal.
            if (!kept.contains(id) && marker) marker->deleteLater();
        }
        _vehicleMarkers = std::move(kept);
        _vehicleOrder = std::move(ids);
    }
    const bool several = _telemetry.vehicles.size() > 1;
    for (const DroneStatus* status : order) {
        const int id = status->systemId;
        // Reading previous is valid here: without it everyMarker is true and the test stops
        // before.
        if (!everyMarker && _telemetry.vehicles.sameEntry(previous->vehicles, id)) continue;
        VehicleMapMarker* marker = _vehicleMarkers[id];
        if (!marker) continue;
        const bool selected = _telemetry.selectedSystemId == id;
        marker->setLook(vehicleMarkerLook(*status, _telemetry.freshnessOf(id), selected, several));
        // The position is read without a check, so vehicleMarkerOrder must list only vehicles that
        // have one.
        marker->setCoordinate(GeoCoordinate{status->position->latitude, status->position->longitude});
    }
    refreshHistory();
}

int MapArea::shownVehicleCount() const { return static_cast<int>(_vehicles->markers().size()); }

// Take-off, waypoints, landing and the insert handle count as mission; the home point and the
// gimbal wedges have other prefixes and do not.
bool MapArea::showsMission() const {
    return std::any_of(_missionKeys.begin(), _missionKeys.end(),
                       [](const QString& key) { return key.startsWith(QLatin1String("mission-")); });
}

void MapArea::refreshHistory() {
    // The selected vehicle's own track is drawn in its selected colour and on top.
    if (_historyDrawnFor && *_historyDrawnFor == _telemetry.selectedSystemId) return;
    _historyDrawnFor = _telemetry.selectedSystemId;
    _historyLines->setPolylines(historyPolylines(_historyTracks, _telemetry.selectedSystemId));
}

// Hides the plan without altering it: rebuildMission draws an empty plan instead, and planning
// updates are still recorded.
void MapArea::setShowPlan(bool show) {
    if (show == _showPlan) return;
    _showPlan = show;
    rebuildMission();
}

// First lists the markers the current state calls for, then fits the layer to that list. Existing
// marker objects are kept by key, so a drag survives the rebuilds that its own moves cause.
void MapArea::rebuildMission() {
    // Static, so that plan can refer to it or to the real plan without a copy.
    static const MissionPlan kNoPlan = MissionPlan::empty();
    const MissionPlan& plan = _showPlan ? _planningState.plan : kNoPlan;
    std::optional<GeoCoordinate> home;
    if (_showVehicles) {
        if (const DroneStatus* selected = _telemetry.selected(); selected && selected->home) {
            home = GeoCoordinate{selected->home->latitude, selected->home->longitude};
        }
    }
    _missionLines->setPolylines(missionPolylines(plan, _missionTrack, home));

    // List order is also the order in which markers enter the layer.
    std::vector<WantedMarker> wanted;
    if (home) {
        wanted.push_back(
            {QStringLiteral("vehicle-home"),
             *home,
             24.0,
             QString(),
             [](QPainter& painter, const QRectF& box, const MapViewport&) { paintHomePoint(painter, box); },
             {}});
    }
    int wedgeIndex = 0;
    for (const GimbalWedge& wedge : gimbalWedges(plan)) {
        const double heading = wedge.headingDeg;
        // Numbered by position, so a turned gimbal keeps its marker. The heading serves as the
        // look, written with 17 significant digits so that even the smallest change is noticed.
        wanted.push_back({QStringLiteral("gimbal-wedge-%1").arg(wedgeIndex++),
                         wedge.point,
                         52.0,
                         QString::number(heading, 'g', 17),
                         [heading](QPainter& painter, const QRectF& box, const MapViewport& viewport) {
                             // The map's rotation is read while painting and is therefore not part
                             // of the look; turning the map needs no new painter.
                             paintGimbalWedge(painter, box, heading, viewport.camera().rotation);
                         },
                         {}});
    }
    if (plan.takeoff) {
        // Taken so that a tap on it never reaches the map.
        WantedMarker takeoff{QStringLiteral("mission-takeoff"),
                                  plan.takeoff->position,
                                  32.0,
                                  QString(),
                                  [](QPainter& painter, const QRectF& box, const MapViewport&) {
                                      paintMissionDisc(painter, box, QStringLiteral("T"), false);
                                  },
                                  {}};
        // Has no wiring on purpose: it takes taps but sends nothing to the plan.
        takeoff.interactive = true;
        wanted.push_back(std::move(takeoff));
    }
    const std::vector<int> sequences = missionWaypointSequences(plan);
    for (std::size_t i = 0; i < plan.waypoints.size(); ++i) {
        const int index = static_cast<int>(i);
        // Without a sequence number the first waypoint shows 2, the second 3 and so on.
        const int number = i < sequences.size() ? sequences[i] : index + 2;
        const QString text = QString::number(number);
        WantedMarker waypoint{
            QStringLiteral("mission-waypoint-%1").arg(index),
            plan.waypoints[i].position,
            48.0,
            text,
            [text](QPainter& painter, const QRectF& box, const MapViewport&) {
                paintMissionDisc(painter, box, text, true);
            },
            [this, index](MapMarker* marker) {
                // The index is fixed at wiring time, which works because the key contains it too.
                // If the middle one of three waypoints is deleted, marker 2 goes and marker 1
                // moves to the position of the former third waypoint.
                connect(marker, &MapMarker::dragStarted, this,
                        [this, index](GeoCoordinate, QPointF global) { beginWaypointDrag(index, global); });
                connect(marker, &MapMarker::dragMoved, this,
                        [this](GeoCoordinate, QPointF global) { updateWaypointDrag(global); });
                connect(marker, &MapMarker::dragEnded, this, [this](GeoCoordinate) { endWaypointDrag(); });
                connect(marker, &MapMarker::tapped, this,
                        [this, index](QPointF global) { tapWaypoint(index, global); });
            }};
        waypoint.draggable = true;
        // False for each waypoint when no drag is active, as an empty optional equals no number.
        waypoint.dragging = _draggedWaypointIndex == index;
        wanted.push_back(std::move(waypoint));
    }
    if (plan.landing) {
        WantedMarker landing{
            QStringLiteral("mission-landing"),
            plan.landing->position,
            48.0,
            QString(),
            [](QPainter& painter, const QRectF& box, const MapViewport&) {
                paintMissionDisc(painter, box, QStringLiteral("L"), false);
            },
            [this](MapMarker* marker) {
                connect(marker, &MapMarker::dragStarted, this,
                        [this](GeoCoordinate, QPointF global) { beginLandingDrag(global); });
                connect(marker, &MapMarker::dragMoved, this,
                        [this](GeoCoordinate, QPointF global) { updateLandingDrag(global); });
                connect(marker, &MapMarker::dragEnded, this, [this](GeoCoordinate) { endLandingDrag(); });
                connect(marker, &MapMarker::tapped, this, [this](QPointF global) { tapLanding(global); });
            }};
        landing.draggable = true;
        landing.dragging = _draggingLanding;
        wanted.push_back(std::move(landing));
    }
    // The handle appears only when a midpoint can be given for the current insert position.
    if (const std::optional<GeoCoordinate> insert = insertMidpoint(
            plan, _planningState.insertBeforeLanding, _planningState.insertBeforeWaypointIndex)) {
        WantedMarker handle{
            QStringLiteral("mission-insert-waypoint"),
            *insert,
            36.0,
            QString(),
            [](QPainter& painter, const QRectF& box, const MapViewport&) { paintInsertHandle(painter, box); },
            [this](MapMarker* marker) {
                connect(marker, &MapMarker::tapped, this,
                        [this](QPointF) { _planning->add(MissionInsertWaypointPressed{}); });
            }};
        handle.interactive = true;
        wanted.push_back(std::move(handle));
    }

    std::vector<QString> keys;
    keys.reserve(wanted.size());
    for (const WantedMarker& want : wanted) keys.push_back(want.key);
    // With equal keys, as in a drag, the layer is left as it is and only positions, cursors and
    // looks are updated.
    if (keys != _missionKeys) {
        // A marker being dragged keeps its object: the view tracks the drag on it.
        const QList<MapMarker*> shown = _missionMarkers->markers();
        for (MapMarker* marker : shown) {
            const QString key = marker->objectName();
            if (std::count(keys.begin(), keys.end(), key)) {
                _missionMarkers->takeMarker(marker);
            } else {
                _missionMarkers->removeMarker(marker);
                // Both entries go with the marker, so no pointer to a removed marker is used
                // later.
                _missionMarkerByKey.erase(key);
                _missionLookByKey.erase(key);
            }
        }
        for (const WantedMarker& want : wanted) {
            // Creates a null entry for a new key, which is how a missing marker is recognised; it
            // is filled below.
            MapMarker* marker = _missionMarkerByKey[want.key];
            if (!marker) {
                marker = new MapMarker(want.point, QSizeF(want.side, want.side));
                marker->setObjectName(want.key);
                marker->setInteractive(want.interactive);
                marker->setDraggable(want.draggable);
                // A mark that only swallows taps (the take-off disc) does not look clickable.
                if (want.interactive && !want.draggable && want.wire) marker->setCursorShape(Qt::PointingHandCursor);
                // Wired once per object; wiring a reused marker again would send each event twice.
                if (want.wire) want.wire(marker);
                _missionMarkerByKey[want.key] = marker;
                // Clears any look left under this key, so the loop below gives the new marker its
                // painter.
                _missionLookByKey.erase(want.key);
            }
            _missionMarkers->addMarker(marker);
        }
        _missionKeys = std::move(keys);
    }
    for (const WantedMarker& want : wanted) {
        MapMarker* marker = _missionMarkerByKey[want.key];
        if (!marker) continue;
        marker->setCoordinate(want.point);
        if (want.draggable) {
            marker->setCursorShape(want.dragging ? std::optional<Qt::CursorShape>(Qt::ClosedHandCursor)
                                                 : std::nullopt);
        }
        auto look = _missionLookByKey.find(want.key);
        // Markers with an empty look get their painter once, when no entry exists yet. A waypoint
        // renumbered from 2 to 3 differs in look and is painted anew.
        if (look == _missionLookByKey.end() || look->second != want.look) {
            marker->setPainter(want.painter);
            _missionLookByKey[want.key] = want.look;
        }
    }
}

// Builds the targets from scratch, as these markers have no signals or drags to preserve.
void MapArea::rebuildRecon() {
    _reconLines->setPolylines(reconPolylines(_reconOverlays));
    _reconTargets->clear();
    const bool several = _telemetry.vehicles.size() > 1;
    // Remembered for setTelemetry: going from one vehicle to two rebuilds the discs to add
    // numbers, going from two to three does not.
    _reconSeveral = several;
    for (const ReconOverlay& overlay : _reconOverlays) {
        // A preview keeps its outline but gets no target disc.
        if (overlay.preview) continue;
        auto* marker = new MapMarker(overlay.target, QSizeF(36.0, 36.0));
        marker->setObjectName(QStringLiteral("recon-target-%1").arg(overlay.systemId));
        const QString label = several ? QString::number(overlay.systemId) : QString();
        marker->setPainter([label](QPainter& painter, const QRectF& box, const MapViewport&) {
            paintGuideDisc(painter, box, QStringLiteral("P"), label);
        });
        _reconTargets->addMarker(marker);
    }
}

// Replaces the discs and menus completely, so callers should come here only when the list has
// really changed.
void MapArea::rebuildGuides() {
    _guideMarkers->clear();
    for (const GuideDisc& disc : _guideDiscs) {
        const int systemId = disc.systemId;
        const QString key =
            QStringLiteral("%1-%2")
                .arg(disc.isNext ? QStringLiteral("next-guide-point") : QStringLiteral("guide-point"))
                .arg(systemId);
        auto* marker = new MapMarker(disc.point, QSizeF(36.0, 36.0));
        marker->setObjectName(key);
        const QString letter = disc.canFly ? QStringLiteral("G") : QStringLiteral("P");
        const QString label = disc.label.value_or(QString());
        // Captures the texts by value, since painting happens long after the loop's disc is gone.
        marker->setPainter([letter, label](QPainter& painter, const QRectF& box, const MapViewport&) {
            paintGuideDisc(painter, box, letter, label);
        });
        _guideMarkers->addMarker(marker);
        if (!disc.showMenu) continue;
        // The menu stands 6 px right of the disc, centred on the point.
        std::function<void()> fly;
        // Left empty when the action is not available, which is how the menu is told so.
        if (disc.canFly) {
            fly = [this, systemId] {
                // The action is looked up at the press, so later setGuideActions calls apply to
                // existing menus. The local copy stays alive even if the action replaces the set.
                if (auto onFly = _guideActions.onFly) onFly(systemId);
            };
        }
        std::function<void()> recon;
        if (disc.canRecon) {
            recon = [this, systemId] {
                if (auto onRecon = _guideActions.onRecon) onRecon(systemId);
            };
        }
        // The last callback arms the tap filter with the press position, so a press on the menu
        // does not also count as a tap on the map.
        auto* menu = new GuidePointMenu(
            std::move(fly), std::move(recon),
            [this, systemId] {
                if (auto onCancel = _guideActions.onCancel) onCancel(systemId);
            },
            [this](QPointF global) { _tapFilter.arm(global); });
        auto* menuMarker = new MapMarker(disc.point, QSizeF(menu->size()));
        menuMarker->setObjectName(key + QStringLiteral("-menu"));
        menuMarker->setWidget(menu);
        // 18 is half of the 36 px disc and 6 the gap. For a menu 40 px high the anchor is (-24,
        // 20): the point lies 24 px left of the menu and level with its middle.
        menuMarker->setAnchor(QPointF(-(18.0 + 6.0), menu->height() / 2.0));
        _guideMarkers->addMarker(menuMarker);
    }
}

}  // namespace kestrix
