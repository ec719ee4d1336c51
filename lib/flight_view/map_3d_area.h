#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/bloc.h"
#include "core/stream.h"
#include "flight_view/controls_inset_animation.h"
#include "flight_view/map_area.h"
#include "flight_view/map_overlays.h"
#include "maps/basemap_bloc.h"
#include "maps/map_scene_3d.h"
#include "mission/mission_planning_event.h"
#include "mission/mission_planning_state.h"
#include "telemetry/telemetry_state.h"

namespace kestrix {

class GuidePointMenu;
class MapBasemapSwitcher;
class MapZoomButtons;

// The main screen's map when the 3D globe is the base map: hands the vehicles, the plan, the
// tracks, guide points and patrols to the globe scene whenever they change (nothing unchanged
// is sent again), and turns the globe's clicks, taps and drags into planning events, guide
// actions and the base map's failure event.
//
// Inputs only mark what they touch; one synchronisation per turn of the event loop then hands
// the scene the lists that changed, however many inputs a telemetry update brought. The guide
// menus are kept per marker and moved in place, so a press on one survives the updates that
// arrive before its release.
class Map3DArea : public QWidget {
    Q_OBJECT

  public:
    using PlanningHolder = Bloc<MissionPlanningState, MissionPlanningEvent>;

    Map3DArea(MapScene3D& scene, EmbeddedViewBuilder& viewBuilder, std::shared_ptr<PlanningHolder> planning,
              std::shared_ptr<BasemapHolder> basemap, QWidget* parent = nullptr);
    ~Map3DArea() override;

    void setTelemetry(const TelemetryState& state);
    void setShowVehicles(bool show);
    void setFollowSelected(bool follow);
    void setShowControls(bool show);
    void setControlsInset(double inset);
    // Keeps the controls column above whatever covers the bottom of the map.
    void setControlsBottomClearance(int clearance);
    void setOnSelectVehicle(std::function<void(int)> onSelect) { _onSelectVehicle = std::move(onSelect); }
    void setGuideActions(MapGuideActions actions) { _guideActions = std::move(actions); }
    void setGuideEnabled(bool enabled) { _guideEnabled = enabled; }
    void setGuideDiscs(const std::vector<GuideDisc>& discs);
    void setReconOverlays(const std::vector<ReconOverlay>& overlays);
    void setHistoryTracks(const TrackMap& tracks);

    // The area is leaving the screen: it stops listening to the scene and sends it nothing more.
    void leave();

    // Runs the pending synchronisation now instead of at the next turn of the event loop.
    void syncNow();
    // Synchronisations run since creation.
    int syncCount() const { return _syncCount; }

    const std::optional<QString>& draggingId() const { return _draggingId; }
    const std::map<QString, GuidePointMenu*>& guideMenus() const { return _menus; }
    MapZoomButtons* zoomButtons() const { return _zoomButtons; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // What an input change may alter; the others are neither rebuilt nor compared.
    enum Dirty : unsigned { kVehicles = 1, kMarkers = 2, kPolylines = 4, kAll = 7 };

    void markDirty(unsigned lists);
    void sync();
    void onSceneEvent(const Scene3DEvent& event);
    void placeControls();
    void refreshMenus();

    MapScene3D& _scene;
    std::shared_ptr<PlanningHolder> _planning;
    std::shared_ptr<BasemapHolder> _basemap;
    MissionPlanningState _planningState;
    Subscription _sceneSubscription;
    Subscription _planningSubscription;

    TelemetryState _telemetry;
    bool _showVehicles = false;
    bool _followSelected = true;
    bool _guideEnabled = false;
    std::vector<GuideDisc> _guideDiscs;
    std::vector<ReconOverlay> _reconOverlays;
    TrackMap _historyTracks;
    std::function<void(int)> _onSelectVehicle;
    MapGuideActions _guideActions;

    std::optional<QString> _draggingId;
    std::map<QString, std::optional<Scene3DScreenPoint>> _screenPositions;
    std::optional<GeoCoordinate> _firstFix;
    std::optional<std::vector<Scene3DVehicle>> _lastVehicles;
    std::optional<std::vector<Scene3DMarker>> _lastMarkers;
    std::optional<std::vector<Scene3DPolyline>> _lastPolylines;
    std::optional<int> _lastFollow;
    bool _followSent = false;
    unsigned _dirty = kAll;
    bool _syncPosted = false;
    bool _left = false;
    int _syncCount = 0;

    QWidget* _view = nullptr;
    QWidget* _controls = nullptr;
    MapZoomButtons* _zoomButtons = nullptr;
    MapBasemapSwitcher* _switcher = nullptr;
    std::map<QString, GuidePointMenu*> _menus;
    // The buttons each menu was made with (fly, recon); other changes move it in place.
    std::map<QString, std::pair<bool, bool>> _menuButtons;
    double _controlsInset = 8.0;
    int _controlsBottomClearance = 0;
    double _shownInset = 8.0;
    ControlsInsetAnimation _insetAnimation{this, [this](double inset) {
        _shownInset = inset;
        placeControls();
    }};
};

}  // namespace kestrix
