#pragma once

#include <QString>
#include <optional>

#include "tuning/autotune/autotune_state.h"

namespace kestrix {

// The line under "Start AutoTune" while a tune runs or after it ended well.
QString autotunePhaseText(std::optional<AutotunePhase> phase);
// Why a tune ended badly; empty when it did not.
QString autotuneFailureText(const AutotuneState& state);

}  // namespace kestrix
