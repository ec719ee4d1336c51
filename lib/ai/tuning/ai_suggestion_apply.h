#pragma once

#include "ai/tuning/ai_tuning_review.h"

namespace kestrix {

class VehicleConfigBloc;

// The review's actions. Each only queues or removes a pending edit of the setup page's state
// holder; the vehicle is written by that page's apply slide alone. Each returns whether it
// sent an event.

// The suggested value as the pending edit, when the row's suggestion may be applied.
bool applyAiSuggestion(VehicleConfigBloc& setup, const AiParamRow& row);
// Removes the row's pending edit (an edit back to the vehicle's value).
bool revertAiPendingEdit(VehicleConfigBloc& setup, const AiParamRow& row);
// The value before the parameter's latest write as the pending edit.
bool undoAiParamWrite(VehicleConfigBloc& setup, const AiParamRow& row);

}  // namespace kestrix
