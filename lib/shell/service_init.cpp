/*
 * Runs the start-up registration as one coroutine, reading the update, AI and tile settings from
 * the preferences file between the groups. Callers must await it before they rely on the registry
 * being filled.
 */
#include "shell/service_init.h"

#include <memory>

#include "ai/client/claude_api_data_source.h"
#include "core/preferences.h"
#include "core/service_registry.h"
#include "maps/tile_service_settings.h"
#include "shell/ai_registrations.h"
#include "shell/map_registrations.h"
#include "shell/settings_registrations.h"
#include "shell/update_registrations.h"
#include "shell/vehicle_registrations.h"
#include "update/update_feed_setting.h"

namespace kestrix {

QCoro::Task<void> init(TransportOpener open) {
    auto startup = std::make_shared<TransportStartup>(openTransport(open));
    // The outcome is registered even when opening failed, so later code can find out why.
    sl().registerSingleton<TransportStartup>(startup);
    registerSettings();
    registerUpdate(co_await loadUpdateFeedUrl(Preferences::defaultFilePath()));
    registerAiAssistant(co_await loadAiApiBase(Preferences::defaultFilePath()));
    registerMap(co_await loadTileServiceSettings(Preferences::defaultFilePath()));
    // `ready` points into `startup`, which the frame keeps alive through this call.
    if (const TransportReady* ready = startup->ready()) {
        registerVehicleSide(*ready);
    }
    co_return;
}

}  // namespace kestrix
