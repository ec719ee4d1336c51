#pragma once

#include <chrono>
#include <cstdint>

#include "kestrix_core.h"

namespace vantrel {

// What a core instance is created with, read from a KestrixConfig.
struct CoreSettings {
    std::uint8_t gcsSystemId = 255;
    std::uint8_t gcsComponentId = 190;
    int logLevel = 2;
    std::chrono::milliseconds heartbeatInterval{1000};
    std::chrono::milliseconds commandTimeout{1500};
    int maxVehicles = 32;
    // A link is connected, and a vehicle known, while heartbeats come within this window.
    std::chrono::milliseconds heartbeatWindow{3000};

    // The defaults written by kestrix_config_init.
    static void writeDefaults(KestrixConfig& config);
    // Validates a config; throws CoreError (status 1) naming the first bad field.
    static CoreSettings fromConfig(const KestrixConfig& config);
};

}  // namespace vantrel
