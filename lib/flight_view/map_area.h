#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/bloc.h"
#include "core/clock.h"
#include "flight_view/controls_inset_animation.h"
#include "flight_view/map_follow.h"
#include "flight_view/map_overlays.h"
#include "flight_view/map_render_mode.h"
#include "flight_view/map_tap_filter.h"
#include "maps/map_camera.h"
#include "maps/basemap_bloc.h"
#include "maps/map_marker.h"
#include "maps/satellite_tiles.h"
#include "mission/mission_planning_event.h"
#include "mission/mission_planning_state.h"
#include "telemetry/telemetry_state.h"

namespace kestrix {

class EmbeddedViewBuilder;
class Map3DArea;
class MapScene3D;
class MapBaseLayer;
class MapBasemapSwitcher;
class MapView;
class MapZoomButtons;
class MarkerLayer;
class PolylineLayer;
class VehicleMapMarker;

// What the main screen does with guide points: a map tap while guiding is enabled, and the
// rows of a guide point's menu (with the disc's system id).
struct MapGuideActions {
    std::function<void(GeoCoordinate)> onMapTap;
    std::function<void(int)> onFly;
    std::function<void(int)> onRecon;
    std::function<void(int)> onCancel;
};

// The 2D moving map of the main screen. Over the map view it stacks the flown tracks, the
// reconnaissance racetracks, the vehicles, the mission being planned and the guide points,
// with the zoom buttons at the left edge. It follows the selected vehicle with a dead zone
// (pausing 5 s after each operator gesture), turns map taps into planning events or guide
// points, lets the operator drag waypoints and the landing point, and swallows the map tap
// that a marker's own tap or a menu press would also produce.
class MapArea : public QWidget {
    Q_OBJECT

  public:
    using PlanningHolder = Bloc<MissionPlanningState, MissionPlanningEvent>;

    static constexpr double kInitialZoom = 18.0;
    static constexpr GeoCoordinate kDefaultCenter{25.03398, 121.56446};

    MapArea(std::shared_ptr<PlanningHolder> planning, Clock& clock = systemClock(),
            QWidget* parent = nullptr);
    ~MapArea() override;

    MapView* mapView() const { return _mapView; }
    MapZoomButtons* zoomButtons() const { return _zoomButtons; }
    // Null until a base map is given.
    MapBasemapSwitcher* basemapSwitcher() const { return _basemapSwitcher; }
    MapBaseLayer* baseLayer() const { return _baseLayer; }

    // The base map under the content and the base-map switcher below the zoom buttons; without
    // one the map shows its plain background.
    void setBasemap(std::shared_ptr<BasemapHolder> basemap, SatelliteTiles tiles);

    // Inputs from the main screen.
    void setTelemetry(const TelemetryState& state);
    // False while no link is up (or down after being up): no vehicles, no home, no follow.
    void setShowVehicles(bool show);
    void setFollowSelected(bool follow);
    // False: the plan of the planning state is not drawn (the selected vehicle holds another).
    void setShowPlan(bool show);
    // The zoom buttons are shown only on the main view.
    void setMapIsMain(bool main);
    // The globe shown in place of the 2D map while the base map is the 3D globe.
    void setGlobe(MapScene3D* scene, EmbeddedViewBuilder* builder);
    Map3DArea* globeArea() const { return _globe; }
    // Left inset of the zoom buttons, eased over 150 ms.
    void setControlsInset(double inset);
    // Height of the band along the bottom that the controls keep clear of (what the main screen
    // lays over the map's bottom-left corner). The controls stay centred while that leaves room.
    void setControlsBottomClearance(int clearance);
    void setOnSelectVehicle(std::function<void(int)> onSelect);
    void setGuideActions(MapGuideActions actions);
    // Map taps go to the guide actions instead of mission planning.
    void setGuideEnabled(bool enabled);
    void setGuideDiscs(std::vector<GuideDisc> discs);
    // The patrols in order, the preview last.
    void setReconOverlays(std::vector<ReconOverlay> overlays);
    // The flown tracks to draw and the selected vehicle's flown mission track.
    void setTracks(TrackMap historyTracks, std::vector<GeoCoordinate> missionTrack);

    bool isMapReady() const { return _mapReady; }
    bool isFollowPaused() const { return _followPause.isPaused(); }
    StreetRenderMode streetMode() const { return _streetMode; }
    std::optional<int> draggedWaypointIndex() const { return _draggedWaypointIndex; }
    bool isDraggingLanding() const { return _draggingLanding; }
    MapTapFilter& tapFilter() { return _tapFilter; }
    // What the map draws now, for tests.
    int shownVehicleCount() const;
    // The plan's take-off, waypoints or landing are drawn.
    bool showsMission() const;
    const std::vector<ReconOverlay>& reconOverlays() const { return _reconOverlays; }

    // The operator's actions, also reachable from tests; positions are global screen points.
    void zoomBy(double delta);
    void handleMapTap(const GeoCoordinate& point, const QPointF& globalPosition);
    void beginWaypointDrag(int index, const QPointF& globalPosition);
    void updateWaypointDrag(const QPointF& globalPosition);
    void endWaypointDrag();
    void beginLandingDrag(const QPointF& globalPosition);
    void updateLandingDrag(const QPointF& globalPosition);
    void endLandingDrag();
    void tapWaypoint(int index, const QPointF& globalPosition);
    void tapLanding(const QPointF& globalPosition);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct FollowInputs {
        std::optional<int> selectedSystemId;
        std::optional<GeoCoordinate> selectedPosition;
        bool showVehicles = false;
        bool followSelected = true;
    };

    FollowInputs followInputs() const;
    void reconcileFollow(const FollowInputs& before);
    void onMapReady();
    void onCameraChanged(const MapCamera& camera, bool byGesture);
    void followVehicle(bool recenter);
    std::optional<GeoCoordinate> visibleVehiclePosition() const;
    bool captureDragGrab(const GeoCoordinate& point, const QPointF& globalPosition);
    std::optional<GeoCoordinate> latLngAtPointer(const QPointF& globalPosition) const;
    void updateInteractions();

    void onPlanning(const MissionPlanningState& state);
    // With the state before, only the markers of changed vehicles are set again.
    void rebuildVehicles(const TelemetryState* previous = nullptr);
    void refreshHistory();
    void rebuildMission();
    void rebuildGuides();
    void rebuildRecon();
    void placeControls();

    std::shared_ptr<PlanningHolder> _planning;
    MapView* _mapView = nullptr;
    MapZoomButtons* _zoomButtons = nullptr;
    MapBasemapSwitcher* _basemapSwitcher = nullptr;
    MapBaseLayer* _baseLayer = nullptr;

    PolylineLayer* _historyLines = nullptr;
    PolylineLayer* _reconLines = nullptr;
    MarkerLayer* _reconTargets = nullptr;
    MarkerLayer* _vehicles = nullptr;
    PolylineLayer* _missionLines = nullptr;
    MarkerLayer* _missionMarkers = nullptr;
    MarkerLayer* _guideMarkers = nullptr;

    TelemetryState _telemetry;
    bool _showVehicles = false;
    bool _followSelected = true;
    bool _showPlan = true;
    double _controlsInset = 8.0;
    double _shownInset = 8.0;
    int _controlsBottomClearance = 0;
    ControlsInsetAnimation _insetAnimation{this, [this](double inset) {
        _shownInset = inset;
        placeControls();
    }};
    std::function<void(int)> _onSelectVehicle;
    MapGuideActions _guideActions;
    bool _guideEnabled = false;
    std::vector<GuideDisc> _guideDiscs;
    std::vector<ReconOverlay> _reconOverlays;
    bool _reconSeveral = false;
    // The flown tracks as last drawn, and the selection they were drawn for (none before the
    // first drawing and after the tracks changed).
    TrackMap _historyTracks;
    // The globe over the 2D map while it is the shown base map. It is given every input when
    // it is made and then each input as it changes.
    void updateGlobe();
    void pushAllToGlobe();
    MapScene3D* _globeScene = nullptr;
    EmbeddedViewBuilder* _globeBuilder = nullptr;
    Map3DArea* _globe = nullptr;
    std::shared_ptr<BasemapHolder> _basemapHolder;
    Subscription _basemapSubscription;
    bool _mapIsMain = true;
    std::optional<std::optional<int>> _historyDrawnFor;
    std::vector<GeoCoordinate> _missionTrack;

    MissionPlanningState _planningState;
    Subscription _planningSubscription;
    std::map<int, QPointer<VehicleMapMarker>> _vehicleMarkers;
    std::vector<int> _vehicleOrder;
    std::vector<QString> _missionKeys;
    std::map<QString, QPointer<MapMarker>> _missionMarkerByKey;
    std::map<QString, QString> _missionLookByKey;

    bool _mapReady = false;
    StreetRenderMode _streetMode = StreetRenderMode::vector;
    FollowPause _followPause;
    MapTapFilter _tapFilter;
    std::optional<int> _draggedWaypointIndex;
    bool _draggingLanding = false;
    QPointF _dragGrab;
};

}  // namespace kestrix
