#pragma once

#include <QString>
#include <algorithm>
#include <optional>
#include <variant>

#include "core/failure.h"
#include "update/update_repository.h"

namespace kestrix {

enum class UpdateStatus { idle, checking, upToDate, available, downloading, launching, installing, failed };

struct UpdateState {
    UpdateStatus status = UpdateStatus::idle;
    QString currentVersion;
    std::optional<AvailableUpdate> update{};
    qint64 received = 0;
    qint64 total = 0;
    std::optional<Failure> failure{};
    bool silent = true;
    bool attemptFailed = false;
    // The failure is that of "略過此版本": the offer's retry retries the skip.
    bool skipFailed = false;

    bool operator==(const UpdateState&) const = default;

    // A required update can only be put off after a failed or interrupted attempt.
    bool canDefer() const {
        return !update || !update->required || attemptFailed || update->interruptedInstall;
    }
    std::optional<double> progress() const {
        if (total < 1) return std::nullopt;
        return std::clamp(double(received) / double(total), 0.0, 1.0);
    }
};

struct UpdateCheckRequested {
    bool silent = true;
};
struct UpdateAccepted {};
struct UpdateDownloadCancelled {};
struct UpdatePostponed {};
struct UpdateVersionSkipped {};

using UpdateEvent =
    std::variant<UpdateCheckRequested, UpdateAccepted, UpdateDownloadCancelled, UpdatePostponed, UpdateVersionSkipped>;

}  // namespace kestrix
