#pragma once

#include <optional>

#include "core/failure.h"

namespace kestrix {

enum class AutotuneStatus { idle, running, succeeded, failed };

enum class AutotunePhase { initializing, roll, pitch, yaw, inProgress, waitForDisarm, succeeded };

enum class AutotuneFailureReason {
    notSent,          // a request could not be sent
    noReply,          // five requests in a row went unanswered
    refused,          // the vehicle refused the command
    vehicleFailed,    // the vehicle reported the tune as failed
    unknownProgress,  // a progress outside 0..100
};

// Where one vehicle's autotune stands. A failed tune keeps the phase and progress it reached.
struct AutotuneState {
    AutotuneStatus status = AutotuneStatus::idle;
    std::optional<AutotunePhase> phase;
    std::optional<int> progress;
    std::optional<AutotuneFailureReason> reason;
    std::optional<Failure> failure;  // only behind notSent

    bool operator==(const AutotuneState&) const = default;

    static AutotuneState running(std::optional<AutotunePhase> phase = std::nullopt,
                                 std::optional<int> progress = std::nullopt) {
        return {AutotuneStatus::running, phase, progress, std::nullopt, std::nullopt};
    }
    static AutotuneState succeeded() {
        return {AutotuneStatus::succeeded, AutotunePhase::succeeded, 100, std::nullopt, std::nullopt};
    }
    static AutotuneState failed(std::optional<AutotunePhase> phase, std::optional<int> progress,
                                AutotuneFailureReason reason, std::optional<Failure> failure = std::nullopt) {
        return {AutotuneStatus::failed, phase, progress, reason, std::move(failure)};
    }
};

}  // namespace kestrix
