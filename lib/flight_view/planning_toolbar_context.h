#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "core/bloc.h"
#include "link/link_bloc.h"
#include "mission/mission_planning_event.h"
#include "mission/mission_planning_state.h"
#include "telemetry/telemetry_event.h"
#include "telemetry/telemetry_state.h"

namespace kestrix {

// What the planning toolbar's actions read and call on the main screen. The states are read
// from the holders at the moment of a tap, never cached.
struct PlanningToolbarContext {
    using PlanningHolder = Bloc<MissionPlanningState, MissionPlanningEvent>;
    using TelemetryHolder = Bloc<TelemetryState, TelemetryEvent>;
    using LinkHolder = Bloc<LinkState, LinkEvent>;

    std::shared_ptr<PlanningHolder> planning;
    std::shared_ptr<TelemetryHolder> telemetry;
    std::shared_ptr<LinkHolder> link;
    // A 4 s snack bar of the main screen.
    std::function<void(const QString&)> snack;
    // Closes the logo menu (mode none).
    std::function<void()> closeMenu;
};

}  // namespace kestrix
