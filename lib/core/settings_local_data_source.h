#pragma once

#include <QString>

#include "core/connection_profile.h"
#include "core/video_settings.h"

namespace kestrix {

// Reads and writes the connection profiles and the live-video settings in the preferences
// file; the only code that touches their keys. Every error is thrown (PreferencesError,
// ConnectionProfileFormatError, nlohmann::json errors). Blocking: run it off the event loop.
class SettingsLocalDataSource {
public:
    explicit SettingsLocalDataSource(QString preferencesFile);

    ConnectionSettings readConnectionSettings() const;
    void writeConnectionSettings(const ConnectionSettings& settings) const;
    VideoSettings readVideoSettings() const;
    void writeVideoSettings(const VideoSettings& settings) const;

private:
    QString _preferencesFile;
};

}  // namespace kestrix
