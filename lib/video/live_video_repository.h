#pragma once

#include <variant>

#include <qcoro/qcorotask.h>

#include "core/result.h"
#include "core/stream.h"
#include "core/video_settings.h"
#include "video/live_video_stream.h"

namespace kestrix {

// Starts and stops the video relay for a settings value. Never throws.
class LiveVideoRepository {
  public:
    virtual ~LiveVideoRepository() = default;

    // Starts receiving on the settings' address; the stream the player is to open, or why not.
    virtual QCoro::Task<Result<LiveVideoStream>> prepare(VideoSettings settings) = 0;
    // Stops receiving.
    virtual QCoro::Task<void> release() = 0;
    // One signal whenever frames arrive and no player is connected.
    virtual Result<Stream<std::monostate>> watchReopenRequests() = 0;
};

}  // namespace kestrix
