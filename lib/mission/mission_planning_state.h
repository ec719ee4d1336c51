#pragma once

#include <QString>
#include <map>
#include <optional>

#include "mission/mission_plan.h"

namespace kestrix {

struct MissionPlanningChanges;

// The plan being drawn, the map tools' state and the transfers to the selected vehicle. At
// most one picking flag is set; the two insert targets are never set together.
struct MissionPlanningState {
    MissionPlan plan = MissionPlan::empty();
    bool isPickingTakeoff = false;
    bool isPickingWaypoint = false;  // every map tap appends a route point
    bool isPickingLanding = false;
    std::optional<int> insertBeforeWaypointIndex;  // a new route point goes before this one
    bool insertBeforeLanding = false;
    bool transferring = false;  // an upload, recon upload, download or vehicle clear runs
    std::optional<QString> notice;  // about the last transfer or deletion
    int transferSerial = 0;  // completed uploads and recon uploads, successful or not
    bool transferAccepted = false;  // the last completed upload succeeded
    bool transferRecon = false;  // the last completed upload was a recon upload
    // By system id, the plan each vehicle is known to hold since it took or gave it in this
    // session; a vehicle whose mission is unknown (a failed transfer, a patrol) has no entry.
    std::map<int, MissionPlan> vehiclePlans;

    bool operator==(const MissionPlanningState&) const = default;

    // A field not given keeps its value, except notice, which is dropped unless given: a new
    // state that carries no notice of its own takes the one on screen away.
    MissionPlanningState copyWith(const MissionPlanningChanges& changes) const;
};

struct MissionPlanningChanges {
    std::optional<MissionPlan> plan{};
    std::optional<bool> isPickingTakeoff{};
    std::optional<bool> isPickingWaypoint{};
    std::optional<bool> isPickingLanding{};
    // Given as std::optional<int>{} to clear it.
    std::optional<std::optional<int>> insertBeforeWaypointIndex{};
    std::optional<bool> insertBeforeLanding{};
    std::optional<bool> transferring{};
    std::optional<QString> notice{};
    std::optional<int> transferSerial{};
    std::optional<bool> transferAccepted{};
    std::optional<bool> transferRecon{};
    std::optional<std::map<int, MissionPlan>> vehiclePlans{};
    // Clears both insert targets, whatever is given for them.
    bool clearInsertTarget = false;
};

}  // namespace kestrix
