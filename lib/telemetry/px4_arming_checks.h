#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

#include "native/autopilot_event.h"
#include "telemetry/vehicle_health.h"

namespace kestrix {

// Masks of PX4's arming-check summary: the components with errors and with warnings, and the
// navigation states (bit n = state n) it may be armed in.
struct Px4ArmingSummary {
    std::uint32_t errors = 0;
    std::uint32_t warnings = 0;
    std::uint32_t canArmModes = 0;

    bool operator==(const Px4ArmingSummary&) const = default;
};

// Masks of PX4's health summary.
struct Px4HealthSummary {
    std::uint32_t errors = 0;
    std::uint32_t warnings = 0;

    bool operator==(const Px4HealthSummary&) const = default;
};

// Reads PX4's arming-check and health summary events.
namespace px4_arming_checks {

inline constexpr std::uint32_t kArmingSummaryEventId = 0x1A893E0;
inline constexpr std::uint32_t kHealthSummaryEventId = 0x11D3727;

// The summary when the event is the first chunk of an arming-check summary.
std::optional<Px4ArmingSummary> armingSummary(const AutopilotEventModel& event);
// The summary when the event is the first chunk of a health summary.
std::optional<Px4HealthSummary> healthSummary(const AutopilotEventModel& event);
// The report of an arming summary, with the health summary's problems added when given.
ArmingCheckReport report(const Px4ArmingSummary& arming, const std::optional<Px4HealthSummary>& health);

}  // namespace px4_arming_checks

}  // namespace kestrix
