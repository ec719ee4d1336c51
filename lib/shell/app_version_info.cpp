/*
 * Reads the version Qt holds for the application at the time of the call.
 */
#include "shell/app_version_info.h"

#include <QCoreApplication>

namespace kestrix {

AppVersionInfo AppVersionInfo::fromPlatform() {
    return AppVersionInfo{QCoreApplication::applicationVersion()};
}

}  // namespace kestrix
