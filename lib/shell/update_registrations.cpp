#include "shell/update_registrations.h"

#include <memory>

#include "core/service_registry.h"
#include "shell/app_version_info.h"

namespace kestrix {

void registerUpdate() {
    sl().registerSingleton<AppVersionInfo>(std::make_shared<AppVersionInfo>(AppVersionInfo::fromPlatform()));
}

}  // namespace kestrix
