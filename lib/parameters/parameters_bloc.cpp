/*
 * Turns events into new parameter list states: a handler copies the current state, changes the
 * copy, recomputes the derived rows or categories where their inputs changed, and emits it.
 * Categories are derived before rows, because rebuilding them can move the selected group that the
 * rows are filtered by. A new parameter set can also start a description load, which runs apart
 * from its handler and reports back through further events. Handlers that wait read the state
 * again afterwards, so changes made by other handlers in the meantime survive.
 */
#include "parameters/parameters_bloc.h"

namespace kestrix {

namespace {

ParametersState initialState(VehicleTarget target) {
    ParametersState state;
    state.target = std::move(target);
    return state;
}

}  // namespace

// Must run after a change to any of the eight fields passed here, or the shown rows go stale. It
// reads everything from the state itself and touches no other field.
ParametersState withParameterRows(ParametersState state) {
    state.rows = parameterRows(state.favorites, state.group, state.hideReadOnly, state.metadata, state.params,
                               state.pending, state.search, state.tab);
    return state;
}

// Call this before withParameterRows. A selected group that is no longer listed gives way to the
// first group of the first category, and to no group when there is none. The selected group's
// category is also expanded, even if the operator had collapsed it, so the selection is visible
// after a rebuild.
ParametersState withParameterCategories(ParametersState state) {
    state.categories = parameterCategories(state.params, state.metadata);
    // Both the category and the group name must match, since the same group name may appear under
    // another category.
    const bool groupListed =
        state.group && std::any_of(state.categories.begin(), state.categories.end(), [&](const auto& category) {
            return category.name == state.group->category && category.groups.contains(state.group->group);
        });
    if (!groupListed) {
        // The groups are checked as well as the categories, because front() on an empty list is
        // undefined.
        if (!state.categories.empty() && !state.categories.front().groups.isEmpty()) {
            state.group = ParameterGroupRef{state.categories.front().name, state.categories.front().groups.front()};
        } else {
            state.group.reset();
        }
    }
    if (state.group) state.expanded.insert(state.group->category);
    return state;
}

ParametersBloc::ParametersBloc(std::shared_ptr<ParameterFavoritesRepository> favorites,
                               std::shared_ptr<VehicleMaintenanceRepository> maintenance,
                               std::shared_ptr<ParameterMetadataRepository> metadata, VehicleTarget target,
                               Clock& clock)
    : Bloc(initialState(std::move(target))),
      _favorites(std::move(favorites)),
      _maintenance(std::move(maintenance)),
      _metadata(std::move(metadata)),
      _clock(clock) {
    // Droppable: a second start while favourites are still loading is ignored.
    on<ParametersStarted>(&ParametersBloc::onStarted, EventConcurrency::droppable);
    on<ParametersSourceChanged>(&ParametersBloc::onSourceChanged);
    // Restartable: a newer text cancels the handler still waiting for an older one, which together
    // with the sleep in onSearchChanged delays filtering until typing pauses.
    on<ParametersSearchChanged>(&ParametersBloc::onSearchChanged, EventConcurrency::restartable);
    on<ParametersSearchCleared>(&ParametersBloc::onSearchCleared);
    on<ParametersTabSelected>(&ParametersBloc::onTabSelected);
    on<ParametersGroupSelected>(&ParametersBloc::onGroupSelected);
    on<ParametersCategoryToggled>(&ParametersBloc::onCategoryToggled);
    on<ParametersHideReadOnlyChanged>(&ParametersBloc::onHideReadOnlyChanged);
    // Sequential: the next toggle waits for the previous save, so saves reach the repository in
    // click order and the last one stored matches what is shown.
    on<ParametersFavoriteToggled>(&ParametersBloc::onFavoriteToggled, EventConcurrency::sequential);
    on<ParametersMetadataLoaded>(&ParametersBloc::onMetadataLoaded);
    on<ParametersMetadataProgressed>(&ParametersBloc::onMetadataProgressed);
    on<ParametersMetadataRetried>(&ParametersBloc::onMetadataRetried);
    // Droppable here and for the reset, so a repeated press during a running command does not send
    // it again.
    on<ParametersRebootRequested>(&ParametersBloc::onRebootRequested, EventConcurrency::droppable);
    on<ParametersResetDefaultsRequested>(&ParametersBloc::onResetRequested, EventConcurrency::droppable);
}

ParametersBloc::~ParametersBloc() = default;

QCoro::Task<void> ParametersBloc::onStarted(ParametersStarted, Emitter<ParametersState> emitter) {
    // Favourites are keyed by autopilot alone, so vehicles with the same autopilot share one set.
    auto task = _favorites->load(state().target.autopilot);
    Result<QSet<QString>> loaded = co_await std::move(task);
    // A failed load is silent and leaves the favourites as they were.
    if (emitter.isDone() || !loaded) co_return;
    // Taken after the wait; a copy made before it would undo whatever other handlers emitted
    // during the load.
    ParametersState next = state();
    next.favorites = std::move(*loaded);
    emitter(withParameterRows(std::move(next)));
}

// Runs for new sets and for edits alike. Categories are rebuilt only when the value count or the
// types map differs, so an edit to one value refreshes the rows without resetting the group or
// reopening a collapsed category. The rows are recomputed either way, since they depend on values
// and pending edits.
void ParametersBloc::onSourceChanged(ParametersSourceChanged event, Emitter<ParametersState> emitter) {
    const ParametersState& current = state();
    // Every downloaded snapshot brings its own types map; pending edits laid over a set keep it.
    const bool rebuild = event.params.values().size() != current.params.values().size() ||
                         !event.params.types().isSharedWith(current.params.types());
    ParametersState next = current;
    next.params = event.params;
    next.pending = std::move(event.pending);
    if (rebuild) next = withParameterCategories(std::move(next));
    emitter(withParameterRows(std::move(next)));

    // The description kind is derived from the set, so the choice waits until the set is no longer
    // loading.
    if (event.params.status() == ParameterSyncStatus::loading) return;
    const auto kind = parameterMetadataKind(state().target.autopilot, event.params);
    // Comparing with the kind already recorded starts one load per kind rather than one per
    // update. A failed load keeps its kind too, so further updates of the same kind do not repeat
    // it; a retry event does.
    if (kind && kind != state().metadataKind) startMetadataLoad(*kind, emitter);
}

// Shared by the first load and by retries. Descriptions from an earlier load stay in the state
// until new ones arrive.
void ParametersBloc::startMetadataLoad(ParameterMetadataKind kind, const Emitter<ParametersState>& emitter) {
    ParametersState next = state();
    next.metadataKind = kind;
    next.metadataStatus = ParameterMetadataStatus::loading;
    next.metadataFailure.reset();
    next.metadataProgress.reset();
    // The kind and the loading status must be in the state before the load begins, because the
    // progress and result handlers drop events that do not match them.
    emitter(std::move(next));
    // The task is not awaited, so the calling handler ends at once and later source changes are
    // handled while the load runs.
    runMetadataLoad(_metadata, _alive, this, kind, state().target);
}

// Static and given copies of all it needs, because the load can outlast the bloc. The raw pointer
// may be used only after the alive token has been checked, and that check is needed again after
// each suspension. Results go back as events instead of direct state changes, so they pass through
// the same handlers as everything else.
QCoro::Task<void> ParametersBloc::runMetadataLoad(std::shared_ptr<ParameterMetadataRepository> repository,
                                                  std::weak_ptr<bool> alive, ParametersBloc* bloc,
                                                  ParameterMetadataKind kind, VehicleTarget target) {
    ParameterMetadataRepository::Progress onProgress = [alive, bloc, kind](double value) {
        // The token is tested first: isClosed on a destroyed bloc would already be an invalid
        // access.
        if (!alive.expired() && !bloc->isClosed()) bloc->add(ParametersMetadataProgressed{kind, value});
    };
    auto task = repository->load(kind, std::move(onProgress), std::move(target));
    Result<ParameterMetadata> loaded = co_await std::move(task);
    if (alive.expired() || bloc->isClosed()) co_return;
    if (loaded) {
        bloc->add(ParametersMetadataLoaded{kind, std::move(*loaded), std::nullopt});
    } else {
        bloc->add(ParametersMetadataLoaded{kind, std::nullopt, std::move(loaded.error())});
    }
}

void ParametersBloc::onMetadataProgressed(ParametersMetadataProgressed event, Emitter<ParametersState> emitter) {
    // Drops progress for a kind that has been replaced, and progress that arrives after its load
    // has ended, which would otherwise bring the progress value back.
    if (event.kind != state().metadataKind || state().metadataStatus != ParameterMetadataStatus::loading) return;
    ParametersState next = state();
    next.metadataProgress = event.progress;
    emitter(std::move(next));
}

void ParametersBloc::onMetadataLoaded(ParametersMetadataLoaded event, Emitter<ParametersState> emitter) {
    // If the kind changed from one to another during the load, the older result is ignored,
    // whether it succeeded or failed.
    if (event.kind != state().metadataKind) return;
    ParametersState next = state();
    next.metadataProgress.reset();
    // On failure the previous descriptions, categories and rows stay as they are; just the status
    // and the reason change.
    if (!event.metadata) {
        next.metadataStatus = ParameterMetadataStatus::failed;
        next.metadataFailure = std::move(event.failure);
        emitter(std::move(next));
        return;
    }
    // The modified tab compares against defaults, so without them it falls back to the full list.
    // This must come before the descriptions are moved out of the event.
    if (next.tab == ParameterTab::modified && !event.metadata->hasDefaults()) next.tab = ParameterTab::full;
    next.metadata = std::move(*event.metadata);
    // A load that succeeds with nothing in it counts as none, not as failed.
    next.metadataStatus = next.metadata.isEmpty() ? ParameterMetadataStatus::none : ParameterMetadataStatus::ready;
    emitter(withParameterRows(withParameterCategories(std::move(next))));
}

void ParametersBloc::onMetadataRetried(ParametersMetadataRetried, Emitter<ParametersState> emitter) {
    // Without a recorded kind there is nothing to repeat, and a retry during a running load would
    // start a second one.
    if (state().metadataKind && state().metadataStatus != ParameterMetadataStatus::loading)
        startMetadataLoad(*state().metadataKind, emitter);
}

QCoro::Task<void> ParametersBloc::onSearchChanged(ParametersSearchChanged event, Emitter<ParametersState> emitter) {
    // Typing "a" and then "ab" within the delay filters once, for "ab": the second event cancels
    // the first handler, which leaves at the isDone check.
    co_await _clock.sleep(kSearchDelay);
    if (emitter.isDone()) co_return;
    ParametersState next = state();
    next.search = std::move(event.text);
    emitter(withParameterRows(std::move(next)));
}

void ParametersBloc::onSearchCleared(ParametersSearchCleared, Emitter<ParametersState> emitter) {
    ParametersState next = state();
    next.search.clear();
    emitter(withParameterRows(std::move(next)));
}

void ParametersBloc::onTabSelected(ParametersTabSelected event, Emitter<ParametersState> emitter) {
    ParametersState next = state();
    next.tab = event.tab;
    emitter(withParameterRows(std::move(next)));
}

// Choosing a group also opens its category, returns to the full tab and clears the search, so
// filters set earlier do not carry over to it. All of it goes out in one emission, with no
// half-changed state between.
void ParametersBloc::onGroupSelected(ParametersGroupSelected event, Emitter<ParametersState> emitter) {
    ParametersState next = state();
    // Reads the category before the next line moves the group out of the event.
    next.expanded.insert(event.group.category);
    next.group = std::move(event.group);
    next.tab = ParameterTab::full;
    next.search.clear();
    emitter(withParameterRows(std::move(next)));
}

void ParametersBloc::onCategoryToggled(ParametersCategoryToggled event, Emitter<ParametersState> emitter) {
    ParametersState next = state();
    // QSet::remove returns false when the name was absent, which makes this a toggle. Expansion is
    // not an input of the rows, so they are not recomputed.
    if (!next.expanded.remove(event.name)) next.expanded.insert(event.name);
    emitter(std::move(next));
}

void ParametersBloc::onHideReadOnlyChanged(ParametersHideReadOnlyChanged event, Emitter<ParametersState> emitter) {
    ParametersState next = state();
    next.hideReadOnly = event.value;
    emitter(withParameterRows(std::move(next)));
}

QCoro::Task<void> ParametersBloc::onFavoriteToggled(ParametersFavoriteToggled event,
                                                    Emitter<ParametersState> emitter) {
    ParametersState next = state();
    if (!next.favorites.remove(event.name)) next.favorites.insert(event.name);
    // Copied before the state is moved into the emission, so the saved set is exactly the one
    // shown.
    QSet<QString> names = next.favorites;
    emitter(withParameterRows(std::move(next)));
    // A failed save leaves the toggled set shown: favourites are a convenience.
    auto task = _favorites->save(state().target.autopilot, std::move(names));
    co_await std::move(task);
}

QCoro::Task<void> ParametersBloc::onRebootRequested(ParametersRebootRequested, Emitter<ParametersState> emitter) {
    auto task = runMaintenance(ParameterMaintenanceStatus::rebooting, ParameterMaintenanceStatus::rebooted,
                               ParameterMaintenanceStatus::rebootFailed, true, emitter);
    co_await std::move(task);
}

QCoro::Task<void> ParametersBloc::onResetRequested(ParametersResetDefaultsRequested,
                                                   Emitter<ParametersState> emitter) {
    auto task = runMaintenance(ParameterMaintenanceStatus::resetting, ParameterMaintenanceStatus::reset,
                               ParameterMaintenanceStatus::resetFailed, false, emitter);
    co_await std::move(task);
}

// Common path of reboot and reset: shows the busy status, sends the command, then shows done or
// failed. Clearing the old failure first keeps a previous reason from appearing beside the new
// attempt.
QCoro::Task<void> ParametersBloc::runMaintenance(ParameterMaintenanceStatus busy, ParameterMaintenanceStatus done,
                                                 ParameterMaintenanceStatus failed, bool reboot,
                                                 Emitter<ParametersState> emitter) {
    ParametersState next = state();
    next.maintenance = busy;
    next.maintenanceFailure.reset();
    emitter(std::move(next));
    // The local copy keeps the repository alive across the suspension, even if the bloc is gone by
    // then.
    auto maintenance = _maintenance;
    auto task = reboot ? maintenance->reboot(state().target) : maintenance->resetParametersToDefaults(state().target);
    Result<void> outcome = co_await std::move(task);
    if (emitter.isDone()) co_return;
    // Read afresh, since parameters, filters or descriptions may have changed while the vehicle
    // was answering.
    ParametersState after = emitter.state();
    if (outcome) {
        after.maintenance = done;
    } else {
        after.maintenance = failed;
        after.maintenanceFailure = outcome.error();
    }
    emitter(std::move(after));
}

}  // namespace kestrix
