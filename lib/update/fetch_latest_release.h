#pragma once

#include <optional>
#include <qcoro/qcorotask.h>

#include "core/result.h"
#include "update/app_update_info.h"
#include "update/update_remote_data_source.h"

namespace kestrix {

// Asks "stable", then "beta" when included, and keeps the highest release (stable on a tie).
// Any channel's error ends the check: "Invalid update feed: …" for a broken document,
// "Update feed unreachable: …" for everything else.
QCoro::Task<Result<std::optional<AppUpdateInfo>>> fetchLatestRelease(UpdateRemoteDataSource& remote,
                                                                     bool includeBeta);

}  // namespace kestrix
