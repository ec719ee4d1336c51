/*
 * Replaces the telemetry, link and planning state holders under the main screen, so a test
 * controls both ends. Events sent by the page end up in public lists or a counter, and the
 * handlers emit nothing in reply. State therefore changes only when the test calls push() or
 * pushPlan(). PageOverFakes joins the three fakes, a fake clock and a real page into one fixture.
 */
#pragma once

#include <QApplication>
#include <QSize>
#include <cstddef>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "core/bloc.h"
#include "core/fake_clock.h"
#include "flight_view/map_page.h"
#include "link/link_bloc.h"
#include "mission/mission_planning_event.h"
#include "mission/mission_planning_state.h"
#include "telemetry/telemetry_event.h"
#include "telemetry/telemetry_state.h"

namespace kestrix::testing_support {

// State holders the test drives: they keep the events they get and emit what the test says.
class FakeTelemetryBloc : public Bloc<TelemetryState, TelemetryEvent> {
  public:
    FakeTelemetryBloc() : Bloc(TelemetryState{}) {
        // The emitter is ignored, so choosing a vehicle leaves the selected one in the state as it
        // was. A test that needs the new selection must push a state that has it.
        on<TelemetryVehicleSelected>([this](const TelemetryVehicleSelected& e, Emitter<TelemetryState>) {
            selected.push_back(e.systemId);
        });
        on<TelemetryMissionRunRequested>([this](const TelemetryMissionRunRequested& e,
                                                Emitter<TelemetryState>) { commands.push_back(e); });
        on<TelemetryFlightModeRequested>(
            [this](const TelemetryFlightModeRequested& e, Emitter<TelemetryState>) { modes.push_back(e); });
    }
    void push(TelemetryState state) { emitState(std::move(state)); }
    std::vector<int> selected;
    std::vector<TelemetryMissionRunRequested> commands;
    std::vector<TelemetryFlightModeRequested> modes;
};

class FakeLinkBloc : public Bloc<LinkState, LinkEvent> {
  public:
    FakeLinkBloc() : Bloc(LinkState{}) {
        // Only the number of requests matters here, so the event itself is dropped.
        on<LinkAutoConnectRequested>(
            [this](const LinkAutoConnectRequested&, Emitter<LinkState>) { ++reconnects; });
    }
    void push(LinkState state) { emitState(std::move(state)); }
    int reconnects = 0;
};

// Takes every planning event and keeps it.
class FakePlanningBloc : public Bloc<MissionPlanningState, MissionPlanningEvent> {
  public:
    FakePlanningBloc() : Bloc(MissionPlanningState{}) {
        // Makes the indices 0 to N-1, one for each alternative of the event variant, so a newly
        // added event kind is recorded without a change here.
        recordAll(std::make_index_sequence<std::variant_size_v<MissionPlanningEvent>>{});
    }
    void push(MissionPlanningState state) { emitState(std::move(state)); }
    void pushPlan(const MissionPlan& plan) {
        // Starts from a copy of the current state, so everything except the plan survives the
        // push.
        MissionPlanningState state = this->state();
        state.plan = plan;
        push(std::move(state));
    }
    std::vector<MissionPlanningEvent> events;

  private:
    // The fold over the comma operator calls on<>() once per index. Each handler gets its concrete
    // event type, and emplace_back wraps it in the variant again, which keeps the order across
    // kinds.
    template <std::size_t... I>
    void recordAll(std::index_sequence<I...>) {
        (on<std::variant_alternative_t<I, MissionPlanningEvent>>(
             [this](const auto& event, Emitter<MissionPlanningState>) { events.emplace_back(event); }),
         ...);
    }
};

// The planning events of one kind, in the order they came.
template <class E>
std::vector<E> eventsOf(const FakePlanningBloc& bloc) {
    std::vector<E> found;
    for (const MissionPlanningEvent& event : bloc.events) {
        // get_if gives null for the other kinds, so these are skipped. The matches are copied, and
        // the result stays valid after the holder's list grows.
        if (const E* e = std::get_if<E>(&event)) found.push_back(*e);
    }
    return found;
}

// The main screen over the fake holders and a fake clock, shown at `size`.
struct PageOverFakes {
    // The members, page included, are already built when this body runs. Handling the pending
    // events here means a test starts with a page that has been shown and laid out at the given
    // size.
    explicit PageOverFakes(QSize size = {1280, 800}) {
        page.resize(size);
        page.show();
        QApplication::processEvents();
    }

    // Order matters from here down: the page's initializer uses the holders and the clock, so they
    // must be declared before it. They are also destroyed after it.
    std::shared_ptr<FakeTelemetryBloc> telemetry = std::make_shared<FakeTelemetryBloc>();
    std::shared_ptr<FakeLinkBloc> link = std::make_shared<FakeLinkBloc>();
    std::shared_ptr<FakePlanningBloc> planning = std::make_shared<FakePlanningBloc>();
    FakeClock clock;
    MapPage page{telemetry, link, planning, nullptr, nullptr, clock};
};

}  // namespace kestrix::testing_support
