#pragma once

#include <vector>

#include "core/bloc.h"
#include "link/link_bloc.h"
#include "mission/mission_planning_event.h"
#include "mission/mission_planning_state.h"
#include "telemetry/telemetry_event.h"
#include "telemetry/telemetry_state.h"

namespace kestrix::testing_support {

// State holders the test drives: they keep every event they get and emit what the test says.
class FakeTelemetryBloc : public Bloc<TelemetryState, TelemetryEvent> {
  public:
    FakeTelemetryBloc() : Bloc(TelemetryState{}) {
        on<TelemetryVehicleSelected>([this](const TelemetryVehicleSelected& e, Emitter<TelemetryState>) {
            selected.push_back(e.systemId);
        });
    }
    void push(TelemetryState state) { emitState(std::move(state)); }
    std::vector<int> selected;
};

class FakeLinkBloc : public Bloc<LinkState, LinkEvent> {
  public:
    FakeLinkBloc() : Bloc(LinkState{}) {
        on<LinkAutoConnectRequested>(
            [this](const LinkAutoConnectRequested&, Emitter<LinkState>) { ++reconnects; });
    }
    void push(LinkState state) { emitState(std::move(state)); }
    int reconnects = 0;
};

class FakePlanningBloc : public Bloc<MissionPlanningState, MissionPlanningEvent> {
  public:
    FakePlanningBloc() : Bloc(MissionPlanningState{}) {
        on<MissionPickingCancelled>(
            [this](const MissionPickingCancelled&, Emitter<MissionPlanningState>) { ++pickingCancelled; });
    }
    void push(MissionPlanningState state) { emitState(std::move(state)); }
    int pickingCancelled = 0;
};

}  // namespace kestrix::testing_support
