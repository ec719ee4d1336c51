/*
 * Converts between the C configuration record and CoreSettings. writeDefaults fills a record from
 * the member defaults, so these are kept in one place, and fromConfig checks a record before
 * reading it into settings. The windows and time-outs that have no field in the record keep their
 * defaults.
 */
#include "core_settings.h"

#include <cstring>
#include <string>

#include "core_error.h"

namespace vantrel {

namespace {
constexpr int kMaxLogLevel = 4;

[[noreturn]] void badField(const char* field, const std::string& rule, long long got) {
    fail(KESTRIX_ERR_INVALID_ARGUMENT,
         std::string("KestrixConfig.") + field + " must be " + rule + ", got " + std::to_string(got));
}
}  // namespace

void CoreSettings::writeDefaults(KestrixConfig& config) {
    const CoreSettings defaults;
    // Clears flags, which fromConfig requires to be 0, along with padding and any field not set
    // below.
    std::memset(&config, 0, sizeof config);
    config.struct_size = sizeof(KestrixConfig);
    config.gcs_system_id = defaults.gcsSystemId;
    config.gcs_component_id = defaults.gcsComponentId;
    config.log_level = defaults.logLevel;
    config.heartbeat_interval_ms = static_cast<std::uint32_t>(defaults.heartbeatInterval.count());
    // The record counts in units of 10 ms: the default of 1500 ms is stored as 150.
    config.command_timeout_10ms = static_cast<std::uint16_t>(defaults.commandTimeout.count() / 10);
    config.max_vehicles = static_cast<std::uint16_t>(defaults.maxVehicles);
}

// Checks run in order and the first failure throws, so a record with several bad fields reports
// one of them.
CoreSettings CoreSettings::fromConfig(const KestrixConfig& config) {
    // Compared first, because a record of another size may lay out its fields differently and the
    // later checks would read the wrong bytes.
    if (config.struct_size != sizeof(KestrixConfig)) {
        badField("struct_size", "52 (fill the record with kestrix_config_init)", config.struct_size);
    }
    if (config.gcs_system_id == 0) {
        badField("gcs_system_id", "in 1..255", config.gcs_system_id);
    }
    if (config.log_level < 0 || config.log_level > kMaxLogLevel) {
        badField("log_level", "in 0..4", config.log_level);
    }
    if (config.heartbeat_interval_ms < 100 || config.heartbeat_interval_ms > 60000) {
        badField("heartbeat_interval_ms", "in 100..60000", config.heartbeat_interval_ms);
    }
    if (config.command_timeout_10ms == 0) {
        badField("command_timeout_10ms", "positive", config.command_timeout_10ms);
    }
    if (config.max_vehicles < 1 || config.max_vehicles > 255) {
        badField("max_vehicles", "in 1..255", config.max_vehicles);
    }
    if (config.flags != 0) {
        badField("flags", "0", config.flags);
    }
    CoreSettings settings;
    settings.gcsSystemId = config.gcs_system_id;
    settings.gcsComponentId = config.gcs_component_id;
    settings.logLevel = config.log_level;
    settings.heartbeatInterval = std::chrono::milliseconds(config.heartbeat_interval_ms);
    // The product is computed as int, so the largest value, 65535, gives 655350 ms without
    // wrapping at 16 bits.
    settings.commandTimeout = std::chrono::milliseconds(config.command_timeout_10ms * 10);
    settings.maxVehicles = config.max_vehicles;
    return settings;
}

}  // namespace vantrel
