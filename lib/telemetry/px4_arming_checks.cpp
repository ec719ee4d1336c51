/*
 * Decodes the two PX4 summary events into bit masks and turns those masks into one arming-check
 * report. armingSummary() and healthSummary() check the event id, the length and the chunk index
 * before they read a word, and give nullopt for an event that is not theirs. report() then maps
 * mode bits to custom modes and merges the problem masks of both summaries.
 */
#include "telemetry/px4_arming_checks.h"

#include <QtEndian>
#include <array>
#include <utility>

namespace kestrix::px4_arming_checks {

namespace {

// The main mode sits in bits 16 to 23 and the sub mode in bits 24 to 31: customMode(4, 3) is 4 *
// 65536 + 3 * 16777216 = 50593792, or 0x03040000.
constexpr std::uint32_t customMode(std::uint32_t main, std::uint32_t sub) {
    return main * 65536 + sub * 16777216;
}

// Navigation-state bit of the can-arm mask → the PX4 custom mode it stands for.
constexpr std::array<std::pair<int, std::uint32_t>, 23> kModes{{
    {0, customMode(1, 0)},    // MANUAL
    {1, customMode(2, 0)},    // ALTCTL
    {2, customMode(3, 0)},    // POSCTL
    {3, customMode(4, 4)},    // AUTO MISSION
    {4, customMode(4, 3)},    // AUTO LOITER
    {5, customMode(4, 5)},    // AUTO RTL
    {10, customMode(5, 0)},   // ACRO
    {14, customMode(6, 0)},   // OFFBOARD
    {15, customMode(7, 0)},   // STABILIZED
    {17, customMode(4, 2)},   // AUTO TAKEOFF
    {18, customMode(4, 6)},   // AUTO LAND
    {19, customMode(4, 8)},   // AUTO FOLLOW TARGET
    {20, customMode(4, 9)},   // AUTO PRECLAND
    {21, customMode(3, 1)},   // POSCTL ORBIT
    {22, customMode(4, 10)},  // AUTO VTOL TAKEOFF
    {23, customMode(4, 11)},  // external modes 1 to 8
    {24, customMode(4, 12)}, {25, customMode(4, 13)}, {26, customMode(4, 14)}, {27, customMode(4, 15)},
    {28, customMode(4, 16)}, {29, customMode(4, 17)}, {30, customMode(4, 18)},
}};

// Does no bounds check: the caller must have made sure that offset + 4 bytes are there.
std::uint32_t u32At(const QByteArray& bytes, int offset) {
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

// The size test comes first, so byte 0, the chunk index, is not read from an empty array.
bool firstChunk(const QByteArray& arguments, int minimumSize) {
    return arguments.size() >= minimumSize && static_cast<std::uint8_t>(arguments[0]) == 0;
}

}  // namespace

// 17 bytes are the index byte and four 32-bit words; the first three, at offsets 1, 5 and 9, are
// used.
std::optional<Px4ArmingSummary> armingSummary(const AutopilotEventModel& event) {
    if (event.eventId != kArmingSummaryEventId || !firstChunk(event.arguments, 17)) return std::nullopt;
    return Px4ArmingSummary{u32At(event.arguments, 1), u32At(event.arguments, 5), u32At(event.arguments, 9)};
}

// 13 bytes are the index byte and three words; the word at offset 1 is skipped.
std::optional<Px4HealthSummary> healthSummary(const AutopilotEventModel& event) {
    if (event.eventId != kHealthSummaryEventId || !firstChunk(event.arguments, 13)) return std::nullopt;
    return Px4HealthSummary{u32At(event.arguments, 5), u32At(event.arguments, 9)};
}

ArmingCheckReport report(const Px4ArmingSummary& arming, const std::optional<Px4HealthSummary>& health) {
    ArmingCheckReport result;
    // Every mode of the table counts as known, armable or not, so a reader can tell a mode that
    // cannot be armed from one the table does not cover.
    for (const auto& [bit, mode] : kModes) {
        result.knownModes.insert(mode);
        if ((arming.canArmModes >> bit) & 1U) result.armableModes.insert(mode);
    }
    // Without a health summary the arming masks stand alone.
    const std::uint32_t errors = arming.errors | (health ? health->errors : 0);
    const std::uint32_t warnings = arming.warnings | (health ? health->warnings : 0);
    for (HealthComponent component : allHealthComponents()) {
        const int bit = healthComponentBit(component);
        // An error hides a warning for the same component, so a component has at most one problem.
        if ((errors >> bit) & 1U) {
            result.problems.emplace(component, CheckSeverity::error);
        } else if ((warnings >> bit) & 1U) {
            result.problems.emplace(component, CheckSeverity::warning);
        }
    }
    return result;
}

}  // namespace kestrix::px4_arming_checks
