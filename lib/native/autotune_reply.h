#pragma once

#include <optional>

namespace kestrix {

enum class AutotuneOutcome { running, failed, refused };

// A vehicle's answer to one autotune request.
struct AutotuneReply {
    AutotuneOutcome outcome = AutotuneOutcome::refused;
    std::optional<int> progress;  // percent

    bool operator==(const AutotuneReply&) const = default;
};

}  // namespace kestrix
