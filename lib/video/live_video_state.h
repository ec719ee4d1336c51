#pragma once

#include <QString>
#include <optional>
#include <variant>

#include "video/live_video_stream.h"

namespace kestrix {

enum class LiveVideoStatus { off, ready, failure };

// What the flight view shows of live video. reopenCount rises with every player the relay asks
// for while ready; the screen builds a new player for each value.
struct LiveVideoState {
    LiveVideoStatus status = LiveVideoStatus::off;
    std::optional<LiveVideoStream> stream;
    std::optional<QString> error;
    int reopenCount = 0;

    bool operator==(const LiveVideoState&) const = default;
};

// Starts or restarts live video according to the stored settings.
struct LiveVideoRequested {};
using LiveVideoEvent = std::variant<LiveVideoRequested>;

}  // namespace kestrix
