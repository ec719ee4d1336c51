#pragma once

#include <QString>
#include <stdexcept>
#include <vector>

#include "mission/mission_item.h"
#include "mission/mission_plan.h"

namespace kestrix {

// A downloaded item list holds something a plan cannot keep. detail() is the English reason;
// the mission repository turns it into an UnrepresentableMission failure with the same text.
class MissionNotRepresentableException : public std::runtime_error {
public:
    explicit MissionNotRepresentableException(const QString& detail)
        : std::runtime_error(detail.toStdString()), _detail(detail) {}
    const QString& detail() const { return _detail; }

private:
    QString _detail;
};

// The items to upload for the plan, in mission order. The ArduPilot form (isArduPilot) starts
// with the home placeholder at seq 0 whenever there is anything to upload, because ArduPilot
// takes seq 0 as home. An empty plan gives an empty list.
std::vector<MissionItem> missionPlanToItems(const MissionPlan& plan, bool isArduPilot);

// The plan of a list downloaded from a vehicle, in vehicle order. In the ArduPilot form the
// first item (seq 0) is the vehicle's home and is always dropped. Throws
// MissionNotRepresentableException at the first item that a plan cannot keep.
MissionPlan missionItemsToPlan(const std::vector<MissionItem>& items, bool isArduPilot);

// For each route point, the number shown for it: its 1-based position among the items of the
// PX4 form of the plan.
std::vector<int> missionWaypointSequences(const MissionPlan& plan);

}  // namespace kestrix
