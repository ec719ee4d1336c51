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
    // A link is connected while heartbeats come within this window.
    std::chrono::milliseconds heartbeatWindow{3000};
    // A vehicle silent this long is forgotten, its transfers and waiting commands ended. Until
    // then a radio fade only stops its telemetry; everything else runs on its own time-outs.
    std::chrono::milliseconds vehicleTimeout{30000};
    // A calibration walks the operator through steps in front of the vehicle: one whose vehicle
    // has not been heard this long ends as a lost link.
    std::chrono::milliseconds calibrationSilence{8000};

    // The defaults written by kestrix_config_init.
    static void writeDefaults(KestrixConfig& config);
    // Validates a config; throws CoreError (status 1) naming the first bad field.
    static CoreSettings fromConfig(const KestrixConfig& config);
};

}  // namespace vantrel
