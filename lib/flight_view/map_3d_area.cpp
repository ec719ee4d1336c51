/*
 * Mirrors telemetry, mission plan, guide discs, recon overlays and tracks into a 3D scene, and
 * turns the scene's events into planning events, callbacks and floating menus. Setters store their
 * value and mark the lists it affects; markDirty queues a single syncNow for all marks made until
 * it runs. sync then rebuilds the marked lists and sends those that differ from the last ones
 * sent. Screen positions reported by the scene decide where refreshMenus puts the menus. After
 * leave, both subscriptions are cancelled and a queued sync does nothing.
 */
#include "flight_view/map_3d_area.h"

#include <algorithm>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "flight_view/guide_point_menu.h"
#include "flight_view/map_zoom_buttons.h"
#include "maps/map_3d_scene_lists.h"
#include "maps/map_basemap_switcher.h"

namespace kestrix {

namespace {

// Home belongs to the selected vehicle, and hiding the vehicles hides it too. Only latitude and
// longitude are passed on.
std::optional<GeoCoordinate> homeOf(const TelemetryState& telemetry, bool showVehicles) {
    if (!showVehicles) return std::nullopt;
    const DroneStatus* selected = telemetry.selected();
    if (selected == nullptr || !selected->home) return std::nullopt;
    return GeoCoordinate{selected->home->latitude, selected->home->longitude};
}

// Writes systemId only when it returns a position, so the caller must set a starting value; a null
// pointer means the id is not wanted.
std::optional<GeoCoordinate> visibleVehicle(const TelemetryState& telemetry, bool showVehicles, int* systemId) {
    if (!showVehicles) return std::nullopt;
    const DroneStatus* selected = telemetry.selected();
    if (selected == nullptr || !selected->position) return std::nullopt;
    if (systemId != nullptr) *systemId = selected->systemId;
    return GeoCoordinate{selected->position->latitude, selected->position->longitude};
}

// Filled by position: the order here and in refreshMenus must match the member order of
// Map3DGuideDisc.
std::vector<Map3DGuideDisc> toGlobe(const std::vector<GuideDisc>& discs) {
    std::vector<Map3DGuideDisc> out;
    for (const auto& d : discs) out.push_back({d.canFly, d.canRecon, d.isNext, d.label, d.point, d.showMenu, d.systemId});
    return out;
}

std::vector<Map3DReconOverlay> toGlobe(const std::vector<ReconOverlay>& overlays) {
    std::vector<Map3DReconOverlay> out;
    for (const auto& o : overlays) out.push_back({o.outline, o.preview, o.systemId, o.target});
    return out;
}

}  // namespace

// planning must not be null, while basemap may be, which leaves out the switcher. _planningState
// reads the member _planning, which therefore has to be declared before it.
Map3DArea::Map3DArea(MapScene3D& scene, EmbeddedViewBuilder& viewBuilder, std::shared_ptr<PlanningHolder> planning,
                     std::shared_ptr<BasemapHolder> basemap, QWidget* parent)
    : QWidget(parent),
      _scene(scene),
      _planning(std::move(planning)),
      _basemap(std::move(basemap)),
      _planningState(_planning->state()) {
    setObjectName(QStringLiteral("map-3d-area"));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    _view = viewBuilder.build(this);
    _controls = new QWidget(this);
    auto* column = new QVBoxLayout(_controls);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    _zoomButtons = new MapZoomButtons([this] { _scene.zoom(1); }, [this] { _scene.zoom(-1); }, _controls);
    column->addWidget(_zoomButtons);
    if (_basemap) {
        _switcher = new MapBasemapSwitcher(_basemap, _controls);
        column->addWidget(_switcher);
    }
    _sceneSubscription = _scene.events().listen([this](const Scene3DEvent& event) { onSceneEvent(event); });
    _planningSubscription = _planning->stream().listen([this](const MissionPlanningState& state) {
        const MissionPlanningState before = std::exchange(_planningState, state);
        // Of the planning state, sync uses only these three parts, so other changes are stored
        // without rebuilding anything.
        if (state.plan != before.plan || state.insertBeforeWaypointIndex != before.insertBeforeWaypointIndex ||
            state.insertBeforeLanding != before.insertBeforeLanding) {
            markDirty(kMarkers | kPolylines);
        }
    });
    // The first sync is queued too, so setters called right after construction are still included
    // in it.
    markDirty(kAll);
}

Map3DArea::~Map3DArea() = default;

void Map3DArea::setTelemetry(const TelemetryState& state) {
    if (state == _telemetry) return;
    // Markers and lines hang on the telemetry only through home, the vehicle count and the
    // selection; a vehicle that just moved rebuilds neither.
    const std::optional<GeoCoordinate> home = homeOf(_telemetry, _showVehicles);
    // The old values are read before _telemetry is overwritten, for the comparison below.
    const bool several = _telemetry.vehicles.size() > 1;
    const std::optional<int> selected = _telemetry.selectedSystemId;
    _telemetry = state;
    unsigned lists = kVehicles;
    // A second vehicle turning up marks the vehicles and the markers; the lines are marked only if
    // home or the selection changed as well.
    if (homeOf(_telemetry, _showVehicles) != home || (_telemetry.vehicles.size() > 1) != several) lists |= kMarkers;
    if (homeOf(_telemetry, _showVehicles) != home || _telemetry.selectedSystemId != selected) lists |= kPolylines;
    markDirty(lists);
}
void Map3DArea::setShowVehicles(bool show) {
    if (show == _showVehicles) return;
    _showVehicles = show;
    // Marks all lists, because home depends on this flag and feeds both the markers and the lines.
    markDirty(kAll);
}
void Map3DArea::setFollowSelected(bool follow) {
    if (follow == _followSelected) return;
    _followSelected = follow;
    // No list changes, but a sync is still needed: it works out the followed vehicle whatever the
    // marks say.
    markDirty(0);
}
void Map3DArea::setShowControls(bool show) { _controls->setVisible(show); }
void Map3DArea::setGuideDiscs(const std::vector<GuideDisc>& discs) {
    if (discs == _guideDiscs) return;
    _guideDiscs = discs;
    // The menus follow as well, since syncNow ends in refreshMenus.
    markDirty(kMarkers);
}
void Map3DArea::setReconOverlays(const std::vector<ReconOverlay>& overlays) {
    if (overlays == _reconOverlays) return;
    _reconOverlays = overlays;
    markDirty(kMarkers | kPolylines);
}
void Map3DArea::setHistoryTracks(const TrackMap& tracks) {
    if (tracks == _historyTracks) return;
    _historyTracks = tracks;
    markDirty(kPolylines);
}

void Map3DArea::setControlsInset(double inset) {
    if (inset == _controlsInset) return;
    _controlsInset = inset;
    // Starts from the inset now on screen, not from the previous target, so a change during a
    // running animation does not make the controls jump.
    _insetAnimation.start(_shownInset, inset);
}

void Map3DArea::markDirty(unsigned lists) {
    _dirty |= lists;
    // Marks add up while a sync is waiting: new telemetry followed by new guide discs gives one
    // sync with both sets of lists.
    if (_syncPosted) return;
    _syncPosted = true;
    // With this as the context object, Qt drops the queued call if the area is destroyed first.
    QMetaObject::invokeMethod(this, [this] { syncNow(); }, Qt::QueuedConnection);
}

void Map3DArea::leave() {
    _left = true;
    _sceneSubscription.cancel();
    _planningSubscription.cancel();
}

void Map3DArea::syncNow() {
    // Cleared before the work, so that a mark made during sync queues another round instead of
    // being lost.
    _syncPosted = false;
    if (_left) return;
    sync();
    refreshMenus();
}

void Map3DArea::sync() {
    ++_syncCount;
    // Takes and clears the marks in one step; those set while the lists are being sent stay for
    // the next sync.
    const unsigned dirty = std::exchange(_dirty, 0u);
    int visibleId = 0;
    const std::optional<GeoCoordinate> visible = visibleVehicle(_telemetry, _showVehicles, &visibleId);
    if (!visible) {
        // Once no vehicle is visible, the remembered position is dropped and the next one seen
        // takes its place.
        _firstFix.reset();
    } else if (!_firstFix) {
        // Held while a vehicle stays visible, so that the ground reference does not move along
        // with it.
        _firstFix = visible;
    }
    const std::optional<GeoCoordinate> home = homeOf(_telemetry, _showVehicles);
    const MissionPlan& plan = _planningState.plan;
    // Home comes first, then the planned takeoff, then the first position seen; with none of them
    // the scene is given an empty reference.
    std::optional<GeoCoordinate> reference = home;
    if (!reference && plan.takeoff) reference = plan.takeoff->position;
    if (!reference) reference = _firstFix;
    _scene.setGroundReference(reference);

    if (dirty & kVehicles) {
        auto vehicles = map3dVehicles(_telemetry, _showVehicles);
        // A marked list may still come out the same; comparing with the last one sent spares the
        // scene an update. The copy is kept before the list is moved away.
        if (vehicles != _lastVehicles) {
            _lastVehicles = vehicles;
            _scene.setVehicles(std::move(vehicles));
        }
    }
    if (dirty & kMarkers) {
        const Map3DInsertTarget target{_planningState.insertBeforeWaypointIndex, _planningState.insertBeforeLanding};
        auto markers = map3dMarkers(plan, _draggingId, toGlobe(_guideDiscs), home, target,
                                    _telemetry.vehicles.size() > 1, toGlobe(_reconOverlays));
        if (markers != _lastMarkers) {
            _lastMarkers = markers;
            _scene.setMarkers(std::move(markers));
        }
    }
    if (dirty & kPolylines) {
        std::vector<std::pair<int, std::vector<GeoCoordinate>>> tracks(_historyTracks.begin(), _historyTracks.end());
        auto polylines = map3dPolylines(plan, tracks, home, toGlobe(_reconOverlays), _telemetry.selectedSystemId);
        if (polylines != _lastPolylines) {
            _lastPolylines = polylines;
            _scene.setPolylines(std::move(polylines));
        }
    }
    // visibleId holds a real id only when visible is set, hence the combined test.
    const std::optional<int> follow = (_followSelected && visible) ? std::optional<int>(visibleId) : std::nullopt;
    // _followSent tells "nothing sent yet" from "sent: follow none", so the first sync reports
    // even an empty choice. Because of this early return, new steps in sync belong above it.
    if (_followSent && follow == _lastFollow) return;
    _followSent = true;
    _lastFollow = follow;
    _scene.followVehicle(follow);
}

void Map3DArea::onSceneEvent(const Scene3DEvent& event) {
    if (const auto* tap = std::get_if<Scene3DMapTapped>(&event)) {
        const GeoCoordinate point{tap->lat, tap->lon};
        // In guide mode a map tap does not reach the planner, even when no tap callback is set.
        if (_guideEnabled) {
            if (_guideActions.onMapTap) _guideActions.onMapTap(point);
        } else {
            _planning->add(MissionMapTapped{point});
        }
    } else if (const auto* vehicle = std::get_if<Scene3DVehicleTapped>(&event)) {
        if (_onSelectVehicle) _onSelectVehicle(vehicle->id);
    } else if (const auto* marker = std::get_if<Scene3DMarkerTapped>(&event)) {
        if (auto planning = map3dPlanningEventForTap(marker->id)) _planning->add(*planning);
    } else if (const auto* drag = std::get_if<Scene3DMarkerDragged>(&event)) {
        auto planning = map3dPlanningEventForDrag(drag->id, drag->lat, drag->lon);
        // A marker without a planning event for its drag is ignored before it can become the
        // dragged one.
        if (!planning) return;
        _planning->add(*planning);
        // Each drag message is passed to the planner, but the markers are marked here only when a
        // different marker starts to be dragged.
        if (_draggingId != drag->id) {
            _draggingId = drag->id;
            markDirty(kMarkers);
        }
    } else if (std::holds_alternative<Scene3DMarkerDragEnded>(event)) {
        if (_draggingId) {
            _draggingId.reset();
            markDirty(kMarkers);
        }
    } else if (const auto* positions = std::get_if<Scene3DScreenPositions>(&event)) {
        if (positions->positions == _screenPositions) return;
        _screenPositions = positions->positions;
        // Only the menus depend on the screen positions, so this skips the sync.
        refreshMenus();
    } else if (const auto* failed = std::get_if<Scene3DFailed>(&event)) {
        // Failures that are not fatal are ignored, as are all failures when there is no basemap
        // holder.
        if (failed->fatal && _basemap) _basemap->add(BasemapGlobeFailed{failed->code});
    }
}

// One menu per guide disc with a menu and a reported position, keyed by its marker id. A menu
// whose disc keeps its buttons is only moved: deleting it under a pressed button would lose
// the click.
void Map3DArea::refreshMenus() {
    // The pointers lead into _guideDiscs and serve only within this call; the menus' callbacks
    // keep the system id instead.
    std::map<QString, const GuideDisc*> wanted;
    for (const GuideDisc& disc : _guideDiscs) {
        if (!disc.showMenu) continue;
        const QString id = Map3DMarkerIds::guide(Map3DGuideDisc{disc.canFly, disc.canRecon, disc.isNext, disc.label,
                                                                disc.point, disc.showMenu, disc.systemId});
        // An id the scene has not reported, or reported without a position, gets no menu, and one
        // already open is removed below.
        auto at = _screenPositions.find(id);
        if (at == _screenPositions.end() || !at->second) continue;
        wanted[id] = &disc;
    }
    for (auto it = _menus.begin(); it != _menus.end();) {
        auto keep = wanted.find(it->first);
        // A disc going from fly only to fly and recon, (true, false) to (true, true), fails this
        // test and gets a new menu.
        if (keep != wanted.end() &&
            _menuButtons[it->first] == std::pair(keep->second->canFly, keep->second->canRecon)) {
            ++it;
            continue;
        }
        // Gone, or offering other buttons now. The menu may be the sender of what brought us here.
        it->second->hide();
        // Deletion waits for the event loop, which is why the menu is hidden first.
        it->second->deleteLater();
        // Has to come before the erase from _menus, which would destroy the key that it->first
        // refers to.
        _menuButtons.erase(it->first);
        it = _menus.erase(it);
    }
    for (const auto& [id, disc] : wanted) {
        // A reference into the map: a new id starts as null, and the assignment below stores the
        // menu there.
        GuidePointMenu*& menu = _menus[id];
        if (menu == nullptr) {
            const int systemId = disc->systemId;
            // An action the disc does not offer stays an empty function.
            std::function<void()> fly, recon;
            if (disc->canFly) fly = [this, systemId] { if (_guideActions.onFly) _guideActions.onFly(systemId); };
            if (disc->canRecon) recon = [this, systemId] { if (_guideActions.onRecon) _guideActions.onRecon(systemId); };
            menu = new GuidePointMenu(
                fly, recon, [this, systemId] { if (_guideActions.onCancel) _guideActions.onCancel(systemId); },
                [](QPointF) {}, this);
            menu->setObjectName(QStringLiteral("guide-menu-3d-") + id);
            menu->adjustSize();
            _menuButtons[id] = {disc->canFly, disc->canRecon};
        }
        // Neither the lookup nor the dereference can fail, since wanted holds only ids with a
        // reported position.
        const Scene3DScreenPoint& at = *_screenPositions.at(id);
        // Places the menu 24 to the right of the point and centres it vertically: a menu 80 high
        // at (100, 200) goes to (124, 160).
        const QPoint place(qRound(at.x + 24), qRound(at.y - menu->height() / 2.0));
        if (menu->pos() != place) menu->move(place);
        if (menu->isHidden()) {
            menu->show();
            menu->raise();
        }
    }
}

void Map3DArea::setControlsBottomClearance(int clearance) {
    if (clearance == _controlsBottomClearance) return;
    _controlsBottomClearance = clearance;
    placeControls();
}

void Map3DArea::placeControls() {
    // Comes first because the height read below must be the current one.
    _controls->adjustSize();
    // Centred on the left edge, but never under what covers the bottom, nor off the top.
    const int column = _controls->height();
    // In a height of 600 with a column of 160, the centred top is 220. A clearance of 200 allows
    // 240, so 220 stands; a clearance of 300 allows 140 and moves the column up. If the limit
    // falls below 8, the top margin of 8 wins.
    const int lowest = height() - _controlsBottomClearance - column;
    _controls->move(qRound(_shownInset), std::max(std::min((height() - column) / 2, lowest), 8));
    _controls->raise();
}

void Map3DArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The view is in no layout, so it is sized by hand here.
    if (_view) _view->setGeometry(rect());
    placeControls();
}

}  // namespace kestrix
