#pragma once

#include <optional>
#include <variant>

#include "mission/geo_coordinate.h"
#include "mission/mission_plan.h"
#include "mission/recon_mission.h"
#include "telemetry/autopilot_kind.h"

namespace kestrix {

// Events of MissionPlanningBloc. linkId and systemId are the selected vehicle's (none without
// a selection); autopilot is its kind (unknown without a selection).

// With a position the take-off point is placed at once; without one take-off picking toggles.
struct MissionTakeoffToolPressed {
    std::optional<GeoCoordinate> position{};
    bool operator==(const MissionTakeoffToolPressed&) const = default;
};
struct MissionWaypointToolPressed {
    bool operator==(const MissionWaypointToolPressed&) const = default;
};
struct MissionLandingToolPressed {
    bool operator==(const MissionLandingToolPressed&) const = default;
};
struct MissionReturnToolPressed {
    bool operator==(const MissionReturnToolPressed&) const = default;
};
// The main screen left the mission-planning menu.
struct MissionPickingCancelled {
    bool operator==(const MissionPickingCancelled&) const = default;
};
struct MissionMapTapped {
    GeoCoordinate position{};
    bool operator==(const MissionMapTapped&) const = default;
};
struct MissionWaypointMoved {
    int index = 0;
    GeoCoordinate position{};
    bool operator==(const MissionWaypointMoved&) const = default;
};
struct MissionWaypointTapped {
    int index = 0;
    bool operator==(const MissionWaypointTapped&) const = default;
};
struct MissionLandingTapped {
    bool operator==(const MissionLandingTapped&) const = default;
};
struct MissionLandingMoved {
    GeoCoordinate position{};
    bool operator==(const MissionLandingMoved&) const = default;
};
struct MissionInsertWaypointPressed {
    bool operator==(const MissionInsertWaypointPressed&) const = default;
};
// An edit in the mission sidebar.
struct MissionPlanUpdated {
    MissionPlan plan{};
    bool operator==(const MissionPlanUpdated&) const = default;
};
// A plan read from a plan file.
struct MissionPlanImported {
    MissionPlan plan{};
    bool operator==(const MissionPlanImported&) const = default;
};
struct MissionUploadRequested {
    std::optional<int> linkId{};
    std::optional<int> systemId{};
    AutopilotKind autopilot = AutopilotKind::unknown;
    bool operator==(const MissionUploadRequested&) const = default;
};
struct MissionReconUploadRequested {
    int linkId = 0;
    int systemId = 0;
    AutopilotKind autopilot = AutopilotKind::unknown;
    ReconMission recon{};
    bool operator==(const MissionReconUploadRequested&) const = default;
};
// The autopilot kind decides how the downloaded items are read.
struct MissionDownloadRequested {
    std::optional<int> linkId{};
    std::optional<int> systemId{};
    AutopilotKind autopilot = AutopilotKind::unknown;
    bool operator==(const MissionDownloadRequested&) const = default;
};
// The operator's answer before the plan is deleted.
enum class MissionDeleteChoice {
    cancelled,
    localOnly,
    localAndVehicle,
};

// includeVehicle: the operator chose to delete the vehicle's mission as well.
struct MissionDeleteRequested {
    bool includeVehicle = false;
    std::optional<int> linkId{};
    std::optional<int> systemId{};
    bool operator==(const MissionDeleteRequested&) const = default;
};

using MissionPlanningEvent =
    std::variant<MissionTakeoffToolPressed, MissionWaypointToolPressed, MissionLandingToolPressed,
                 MissionReturnToolPressed, MissionPickingCancelled, MissionMapTapped, MissionWaypointMoved,
                 MissionWaypointTapped, MissionLandingTapped, MissionLandingMoved, MissionInsertWaypointPressed,
                 MissionPlanUpdated, MissionPlanImported, MissionUploadRequested, MissionReconUploadRequested,
                 MissionDownloadRequested, MissionDeleteRequested>;

}  // namespace kestrix
