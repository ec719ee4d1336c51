/*
 * Builds the next planner state by copying the current one and overwriting the fields that a
 * MissionPlanningChanges carries.
 */
#include "mission/mission_planning_state.h"

namespace kestrix {

MissionPlanningState MissionPlanningState::copyWith(const MissionPlanningChanges& c) const {
    MissionPlanningState next = *this;
    if (c.plan) next.plan = *c.plan;
    if (c.isPickingTakeoff) next.isPickingTakeoff = *c.isPickingTakeoff;
    if (c.isPickingWaypoint) next.isPickingWaypoint = *c.isPickingWaypoint;
    if (c.isPickingLanding) next.isPickingLanding = *c.isPickingLanding;
    // The field is itself optional, so only the outer level is tested: no value keeps index 3, a
    // given 5 replaces it, and a given empty inner optional removes it.
    if (c.insertBeforeWaypointIndex) next.insertBeforeWaypointIndex = *c.insertBeforeWaypointIndex;
    if (c.insertBeforeLanding) next.insertBeforeLanding = *c.insertBeforeLanding;
    if (c.transferring) next.transferring = *c.transferring;
    next.notice = c.notice;
    if (c.transferSerial) next.transferSerial = *c.transferSerial;
    if (c.transferAccepted) next.transferAccepted = *c.transferAccepted;
    if (c.transferRecon) next.transferRecon = *c.transferRecon;
    if (c.vehiclePlans) next.vehiclePlans = *c.vehiclePlans;
    // Runs last so that it overrules targets copied above.
    if (c.clearInsertTarget) {
        next.insertBeforeWaypointIndex.reset();
        next.insertBeforeLanding = false;
    }
    return next;
}

}  // namespace kestrix
