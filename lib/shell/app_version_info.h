#pragma once

#include <QString>

namespace kestrix {

// The running program's version information, as the platform reports it.
struct AppVersionInfo {
    // "0.1.0-beta.7+7": the version the runner gives the application object.
    QString version;

    static AppVersionInfo fromPlatform();
};

}  // namespace kestrix
