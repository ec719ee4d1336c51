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

std::optional<GeoCoordinate> homeOf(const TelemetryState& telemetry, bool showVehicles) {
    if (!showVehicles) return std::nullopt;
    const DroneStatus* selected = telemetry.selected();
    if (selected == nullptr || !selected->home) return std::nullopt;
    return GeoCoordinate{selected->home->latitude, selected->home->longitude};
}

std::optional<GeoCoordinate> visibleVehicle(const TelemetryState& telemetry, bool showVehicles, int* systemId) {
    if (!showVehicles) return std::nullopt;
    const DroneStatus* selected = telemetry.selected();
    if (selected == nullptr || !selected->position) return std::nullopt;
    if (systemId != nullptr) *systemId = selected->systemId;
    return GeoCoordinate{selected->position->latitude, selected->position->longitude};
}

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
        if (state.plan != before.plan || state.insertBeforeWaypointIndex != before.insertBeforeWaypointIndex ||
            state.insertBeforeLanding != before.insertBeforeLanding) {
            sync();
        }
    });
    sync();
}

Map3DArea::~Map3DArea() = default;

void Map3DArea::setTelemetry(const TelemetryState& state) {
    _telemetry = state;
    sync();
}
void Map3DArea::setShowVehicles(bool show) {
    _showVehicles = show;
    sync();
}
void Map3DArea::setFollowSelected(bool follow) {
    _followSelected = follow;
    sync();
}
void Map3DArea::setShowControls(bool show) { _controls->setVisible(show); }
void Map3DArea::setGuideDiscs(std::vector<GuideDisc> discs) {
    _guideDiscs = std::move(discs);
    sync();
    rebuildMenus();
}
void Map3DArea::setReconOverlays(std::vector<ReconOverlay> overlays) {
    _reconOverlays = std::move(overlays);
    sync();
}
void Map3DArea::setHistoryTracks(TrackMap tracks) {
    _historyTracks = std::move(tracks);
    sync();
}

void Map3DArea::setControlsInset(double inset) {
    if (inset == _controlsInset) return;
    _controlsInset = inset;
    _insetAnimation.start(_shownInset, inset);
}

void Map3DArea::sync() {
    int visibleId = 0;
    const std::optional<GeoCoordinate> visible = visibleVehicle(_telemetry, _showVehicles, &visibleId);
    if (!visible) {
        _firstFix.reset();
    } else if (!_firstFix) {
        _firstFix = visible;
    }
    const std::optional<GeoCoordinate> home = homeOf(_telemetry, _showVehicles);
    const MissionPlan& plan = _planningState.plan;
    std::optional<GeoCoordinate> reference = home;
    if (!reference && plan.takeoff) reference = plan.takeoff->position;
    if (!reference) reference = _firstFix;
    _scene.setGroundReference(reference);

    auto vehicles = map3dVehicles(_telemetry, _showVehicles);
    if (vehicles != _lastVehicles) {
        _lastVehicles = vehicles;
        _scene.setVehicles(std::move(vehicles));
    }
    const Map3DInsertTarget target{_planningState.insertBeforeWaypointIndex, _planningState.insertBeforeLanding};
    auto markers = map3dMarkers(plan, _draggingId, toGlobe(_guideDiscs), home, target,
                                _telemetry.vehicles.size() > 1, toGlobe(_reconOverlays));
    if (markers != _lastMarkers) {
        _lastMarkers = markers;
        _scene.setMarkers(std::move(markers));
    }
    std::vector<std::pair<int, std::vector<GeoCoordinate>>> tracks(_historyTracks.begin(), _historyTracks.end());
    auto polylines = map3dPolylines(plan, tracks, home, toGlobe(_reconOverlays), _telemetry.selectedSystemId);
    if (polylines != _lastPolylines) {
        _lastPolylines = polylines;
        _scene.setPolylines(std::move(polylines));
    }
    const std::optional<int> follow = (_followSelected && visible) ? std::optional<int>(visibleId) : std::nullopt;
    if (_followSent && follow == _lastFollow) return;
    _followSent = true;
    _lastFollow = follow;
    _scene.followVehicle(follow);
}

void Map3DArea::onSceneEvent(const Scene3DEvent& event) {
    if (const auto* tap = std::get_if<Scene3DMapTapped>(&event)) {
        const GeoCoordinate point{tap->lat, tap->lon};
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
        if (!planning) return;
        _planning->add(*planning);
        if (_draggingId != drag->id) {
            _draggingId = drag->id;
            sync();
        }
    } else if (std::holds_alternative<Scene3DMarkerDragEnded>(event)) {
        if (_draggingId) {
            _draggingId.reset();
            sync();
        }
    } else if (const auto* positions = std::get_if<Scene3DScreenPositions>(&event)) {
        _screenPositions = positions->positions;
        rebuildMenus();
    } else if (const auto* failed = std::get_if<Scene3DFailed>(&event)) {
        if (failed->fatal && _basemap) _basemap->add(BasemapGlobeFailed{failed->code});
    }
}

void Map3DArea::rebuildMenus() {
    for (auto& [id, menu] : _menus) delete menu;
    _menus.clear();
    for (const GuideDisc& disc : _guideDiscs) {
        if (!disc.showMenu) continue;
        const QString id = Map3DMarkerIds::guide(Map3DGuideDisc{disc.canFly, disc.canRecon, disc.isNext, disc.label,
                                                                disc.point, disc.showMenu, disc.systemId});
        auto at = _screenPositions.find(id);
        if (at == _screenPositions.end() || !at->second) continue;
        const int systemId = disc.systemId;
        std::function<void()> fly, recon;
        if (disc.canFly) fly = [this, systemId] { if (_guideActions.onFly) _guideActions.onFly(systemId); };
        if (disc.canRecon) recon = [this, systemId] { if (_guideActions.onRecon) _guideActions.onRecon(systemId); };
        auto* menu = new GuidePointMenu(
            fly, recon, [this, systemId] { if (_guideActions.onCancel) _guideActions.onCancel(systemId); },
            [](QPointF) {}, this);
        menu->setObjectName(QStringLiteral("guide-menu-3d-") + id);
        menu->adjustSize();
        menu->move(qRound(at->second->x + 24), qRound(at->second->y - menu->height() / 2.0));
        menu->show();
        menu->raise();
        _menus[id] = menu;
    }
}

void Map3DArea::setControlsBottomClearance(int clearance) {
    if (clearance == _controlsBottomClearance) return;
    _controlsBottomClearance = clearance;
    placeControls();
}

void Map3DArea::placeControls() {
    _controls->adjustSize();
    // Centred on the left edge, but never under what covers the bottom, nor off the top.
    const int column = _controls->height();
    const int lowest = height() - _controlsBottomClearance - column;
    _controls->move(qRound(_shownInset), std::max(std::min((height() - column) / 2, lowest), 8));
    _controls->raise();
}

void Map3DArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (_view) _view->setGeometry(rect());
    placeControls();
}

}  // namespace kestrix
