#pragma once

#include <qcoro/qcorotask.h>

#include "core/connection_profile.h"
#include "core/result.h"
#include "core/video_settings.h"

namespace kestrix {

// The stored connection profiles and live-video settings. Never throws: every error comes back
// as a failure with an operator text.
class SettingsRepository {
public:
    virtual ~SettingsRepository() = default;

    virtual QCoro::Task<Result<ConnectionSettings>> getConnectionSettings() = 0;
    virtual QCoro::Task<Result<void>> saveConnectionSettings(ConnectionSettings settings) = 0;
    virtual QCoro::Task<Result<VideoSettings>> getVideoSettings() = 0;
    virtual QCoro::Task<Result<void>> saveVideoSettings(VideoSettings settings) = 0;
};

}  // namespace kestrix
