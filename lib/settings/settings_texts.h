#pragma once

#include <QString>
#include <optional>

#include "core/connection_profile.h"

namespace kestrix {

// The profile's one-line description under its name on the settings page.
QString profileSummary(const ConnectionProfile& profile);
// "設定有誤：" and the profile's problems in order, or none for a valid profile.
std::optional<QString> profileIssuesLine(const ConnectionProfile& profile);
// "p" and the microseconds since 1970 in base 36.
QString newProfileId(qint64 microsecondsSinceEpoch);

}  // namespace kestrix
