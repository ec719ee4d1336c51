#pragma once

#include <QLoggingCategory>

namespace kestrix {

// "video.relay": sources switching, players refused or falling behind.
Q_DECLARE_LOGGING_CATEGORY(lcVideoRelay)

}  // namespace kestrix
