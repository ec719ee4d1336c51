/*
 * Turns a review row's buttons into events for the setup page, after checking that the row holds
 * the value each action needs.
 */
#include "ai/tuning/ai_suggestion_apply.h"

#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix {

bool applyAiSuggestion(VehicleConfigBloc& setup, const AiParamRow& row) {
    if (!row.suggestion || !row.canApplySuggestion()) return false;
    setup.add(VehicleConfigParameterEdited{row.key, row.suggestion->suggestedValue});
    return true;
}

bool revertAiPendingEdit(VehicleConfigBloc& setup, const AiParamRow& row) {
    if (!row.pendingValue || !row.current) return false;
    setup.add(VehicleConfigParameterEdited{row.key, *row.current});
    return true;
}

bool undoAiParamWrite(VehicleConfigBloc& setup, const AiParamRow& row) {
    // Only metadata that marks the parameter read-only blocks the undo; a row without metadata
    // passes.
    if (!row.current || (row.meta && row.meta->readOnly)) return false;
    setup.add(VehicleConfigParameterUndoRequested{row.key});
    return true;
}

}  // namespace kestrix
