#pragma once

#include <QByteArray>
#include <nlohmann/json.hpp>

namespace kestrix {

// The largest update feed body read; a longer one is refused while it arrives.
inline constexpr qint64 kMaxUpdateFeedBytes = 64 * 1024;

// The feed body as a JSON object. Throws UpdateFormatError for a body that is not one, also for
// one nested too deeply to read safely.
nlohmann::json decodeUpdateFeedBody(const QByteArray& body);

}  // namespace kestrix
