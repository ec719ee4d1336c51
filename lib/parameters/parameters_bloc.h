/*
 * Declares the events the parameter list accepts and the bloc that handles them. Callers add
 * events and follow the emitted ParametersState; the handlers are private and are reached only
 * through the event variant. Most events come from the operator or from the forwarded parameter
 * set, while the metadata progress and result events are added by the bloc's own load. Those two
 * carry the kind they belong to, so that results of a replaced load can be told apart.
 */
#pragma once

#include <memory>
#include <variant>

#include "core/bloc.h"
#include "core/clock.h"
#include "parameters/parameter_favorites_repository.h"
#include "parameters/parameter_metadata_repository.h"
#include "parameters/parameters_state.h"
#include "parameters/vehicle_maintenance_repository.h"

namespace kestrix {

struct ParametersStarted {};
// Carries the whole set and all pending edits, not a difference: both replace what the state
// holds.
struct ParametersSourceChanged {
    ParameterSet params;
    ParameterValues pending;
};
struct ParametersSearchChanged {
    QString text;
};
struct ParametersSearchCleared {};
struct ParametersTabSelected {
    ParameterTab tab;
};
// Names the category as well as the group, and selecting it also resets the tab and the search.
struct ParametersGroupSelected {
    ParameterGroupRef group;
};
// Flips the category between open and closed, so sending it twice restores the earlier state.
struct ParametersCategoryToggled {
    QString name;
};
// Carries the wanted value rather than a flip, so repeating it changes nothing.
struct ParametersHideReadOnlyChanged {
    bool value;
};
struct ParametersFavoriteToggled {
    QString name;
};
// Added by the holder itself when a description load ends; exactly one of the two is set.
struct ParametersMetadataLoaded {
    // The kind the load was started for; the result is dropped if the state has since moved to
    // another.
    ParameterMetadataKind kind;
    std::optional<ParameterMetadata> metadata;
    std::optional<Failure> failure;
};
// Sent any number of times during a load, and ignored once the state is no longer loading that
// kind.
struct ParametersMetadataProgressed {
    ParameterMetadataKind kind;
    double progress;
};
// Has an effect only when a kind is known and no load is running.
struct ParametersMetadataRetried {};
struct ParametersRebootRequested {};
struct ParametersResetDefaultsRequested {};

using ParametersEvent =
    std::variant<ParametersStarted, ParametersSourceChanged, ParametersSearchChanged, ParametersSearchCleared,
                 ParametersTabSelected, ParametersGroupSelected, ParametersCategoryToggled,
                 ParametersHideReadOnlyChanged, ParametersFavoriteToggled, ParametersMetadataLoaded,
                 ParametersMetadataProgressed, ParametersMetadataRetried, ParametersRebootRequested,
                 ParametersResetDefaultsRequested>;

// The parameter list of one vehicle: it follows the set and pending edits forwarded by vehicle
// setup, loads the matching descriptions, filters the rows and runs reboot and reset.
class ParametersBloc : public Bloc<ParametersState, ParametersEvent> {
  public:
    // Wait between the last search text and the filtering; clearing the search does not wait.
    static constexpr Clock::Duration kSearchDelay{300};

    // The repositories are shared and kept alive here, but the clock is held by reference and must
    // outlive the bloc. The target is fixed for the bloc's lifetime, so another vehicle needs
    // another bloc.
    ParametersBloc(std::shared_ptr<ParameterFavoritesRepository> favorites,
                   std::shared_ptr<VehicleMaintenanceRepository> maintenance,
                   std::shared_ptr<ParameterMetadataRepository> metadata, VehicleTarget target,
                   Clock& clock = systemClock());
    ~ParametersBloc() override;

  private:
    QCoro::Task<void> onStarted(ParametersStarted event, Emitter<ParametersState> emitter);
    void onSourceChanged(ParametersSourceChanged event, Emitter<ParametersState> emitter);
    QCoro::Task<void> onSearchChanged(ParametersSearchChanged event, Emitter<ParametersState> emitter);
    void onSearchCleared(ParametersSearchCleared event, Emitter<ParametersState> emitter);
    void onTabSelected(ParametersTabSelected event, Emitter<ParametersState> emitter);
    void onGroupSelected(ParametersGroupSelected event, Emitter<ParametersState> emitter);
    void onCategoryToggled(ParametersCategoryToggled event, Emitter<ParametersState> emitter);
    void onHideReadOnlyChanged(ParametersHideReadOnlyChanged event, Emitter<ParametersState> emitter);
    QCoro::Task<void> onFavoriteToggled(ParametersFavoriteToggled event, Emitter<ParametersState> emitter);
    void onMetadataLoaded(ParametersMetadataLoaded event, Emitter<ParametersState> emitter);
    void onMetadataProgressed(ParametersMetadataProgressed event, Emitter<ParametersState> emitter);
    void onMetadataRetried(ParametersMetadataRetried event, Emitter<ParametersState> emitter);
    QCoro::Task<void> onRebootRequested(ParametersRebootRequested event, Emitter<ParametersState> emitter);
    QCoro::Task<void> onResetRequested(ParametersResetDefaultsRequested event, Emitter<ParametersState> emitter);

    // Records the kind and the loading status, then launches runMetadataLoad without waiting for
    // it.
    void startMetadataLoad(ParameterMetadataKind kind, const Emitter<ParametersState>& emitter);
    // Not a member call, since it may resume after the bloc is destroyed; alive guards each use of
    // the bloc pointer.
    static QCoro::Task<void> runMetadataLoad(std::shared_ptr<ParameterMetadataRepository> repository,
                                             std::weak_ptr<bool> alive, ParametersBloc* bloc,
                                             ParameterMetadataKind kind, VehicleTarget target);
    // The three statuses are what the state shows before, on success and on failure; reboot picks
    // the command, with false meaning a reset to defaults.
    QCoro::Task<void> runMaintenance(ParameterMaintenanceStatus busy, ParameterMaintenanceStatus done,
                                     ParameterMaintenanceStatus failed, bool reboot,
                                     Emitter<ParametersState> emitter);

    std::shared_ptr<ParameterFavoritesRepository> _favorites;
    std::shared_ptr<VehicleMaintenanceRepository> _maintenance;
    std::shared_ptr<ParameterMetadataRepository> _metadata;
    Clock& _clock;
    // Expires with the holder, so a description load that outlives it adds nothing.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The rows of a state, from its own filters.
ParametersState withParameterRows(ParametersState state);
// The categories of a state, keeping its group when it still exists.
ParametersState withParameterCategories(ParametersState state);

}  // namespace kestrix
