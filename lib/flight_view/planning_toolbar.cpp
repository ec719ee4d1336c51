/*
 * Builds the planning menu rows and handles their taps. Transfer and file rows hand over to two
 * helper objects, while the planning tools check the current plan and then post an event to the
 * planning holder. The helpers get copies of the same context, whose shared pointers lead to the
 * same state holders.
 */
#include "flight_view/planning_toolbar.h"

#include <QWidget>

namespace kestrix {

// The context is moved into the member first, and the helpers copy it from there; the parameter is
// already moved from by then.
PlanningToolbar::PlanningToolbar(PlanningToolbarContext context, QWidget* screen)
    : QObject(screen),
      _context(std::move(context)),
      _files(new PlanFileActions(_context, std::make_shared<QgcPlanFileDialogs>(screen), this)),
      _transfers(new MissionTransferActions(_context, this)) {}

// The flags are fixed when the rows are built, but the handlers read the state again at the tap.
// They capture this, so the rows must not be used after the toolbar is gone. Delete, import and
// export start their coroutine and do not wait for it.
std::vector<LogoMenuItem> PlanningToolbar::rows() {
    const MissionPlanningState& state = _context.planning->state();
    const MissionPlan& plan = state.plan;
    return {
        LogoMenuEntry{QStringLiteral("下載航點"), [this] { _transfers->requestTransfer(true); }},
        LogoMenuEntry{QStringLiteral("上傳航點"), [this] { _transfers->requestTransfer(false); }},
        // Deleting asks first; the row waits for a way to ask.
        LogoMenuEntry{QStringLiteral("刪除航點"), [this] { _transfers->deletePlan(); }, false,
                      _transfers->canDelete()},
        LogoMenuEntry{QStringLiteral("匯入"), [this] { _files->importPlan(); }},
        LogoMenuEntry{QStringLiteral("匯出"), [this] { _files->exportPlan(); }},
        std::nullopt,
        LogoMenuEntry{QStringLiteral("起飛點"), [this] { onTakeoffPointTap(); }, state.isPickingTakeoff,
                      !plan.takeoff.has_value()},
        LogoMenuEntry{QStringLiteral("一般航點"), [this] { onWaypointTap(); }, state.isPickingWaypoint,
                      !plan.landing && !plan.hasReturnHome},
        LogoMenuEntry{QStringLiteral("返家點"), [this] { onReturnTap(); }, false, !plan.hasReturnHome},
        LogoMenuEntry{QStringLiteral("降落點"), [this] { onLandingTap(); }, state.isPickingLanding,
                      !plan.landing.has_value()},
    };
}

void PlanningToolbar::onTakeoffPointTap() {
    std::optional<GeoCoordinate> position;
    const TelemetryState& telemetry = _context.telemetry->state();
    const DroneStatus* vehicle = telemetry.selected();
    // A position is passed only from a connected link and a selected vehicle that has one.
    // Otherwise the event goes out with an empty position.
    if (_context.link->state().phase == LinkPhase::connected && vehicle && vehicle->position) {
        position = GeoCoordinate{vehicle->position->latitude, vehicle->position->longitude};
    }
    _context.planning->add(MissionTakeoffToolPressed{position});
}

void PlanningToolbar::onWaypointTap() {
    if (!_context.planning->state().plan.takeoff) {
        _context.snack(QStringLiteral("請先設定起飛點"));
        return;
    }
    _context.planning->add(MissionWaypointToolPressed{});
}

// Reports only the first thing lacking: an empty plan asks for the take-off point, and one with a
// take-off but no waypoints asks for a waypoint.
bool PlanningToolbar::checkRouteStarted(const MissionPlan& plan) {
    if (!plan.takeoff) {
        _context.snack(QStringLiteral("請先設定起飛點"));
        return false;
    }
    if (plan.waypoints.empty()) {
        _context.snack(QStringLiteral("請先新增一般航點"));
        return false;
    }
    return true;
}

void PlanningToolbar::onLandingTap() {
    // Checked at the tap because the row's own flag only looks at whether a landing point is
    // already set.
    if (!checkRouteStarted(_context.planning->state().plan)) return;
    _context.planning->add(MissionLandingToolPressed{});
}

void PlanningToolbar::onReturnTap() {
    if (!checkRouteStarted(_context.planning->state().plan)) return;
    _context.planning->add(MissionReturnToolPressed{});
}

}  // namespace kestrix
