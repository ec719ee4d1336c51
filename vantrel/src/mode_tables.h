#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantrel {

// What kind of vehicle an autopilot flies, as far as its flight modes differ.
enum class Airframe { multirotor, fixedWing, vtol, rover, boat, submarine, other };

Airframe airframeOf(std::uint8_t mavType);

// KestrixAutopilotType of HEARTBEAT.autopilot.
std::int32_t autopilotTypeOf(std::uint8_t mavAutopilot);

// One flight mode of an autopilot: its custom mode number, the upper-case name the autopilot
// gives it, the standard KestrixFlightMode, and for which airframes an operator may pick it.
struct ModeEntry {
    std::uint32_t customMode;
    const char* name;
    std::int32_t standard;
    std::uint8_t selectableOn;  // bits of Airframe; 0: reported but never offered
};

// The modes of one autopilot for one airframe.
class ModeTable {
public:
    // The table for HEARTBEAT's autopilot and type; none for an autopilot we do not know.
    static std::optional<ModeTable> of(std::uint8_t mavAutopilot, std::uint8_t mavType);

    // The autopilot's name of a custom mode ("AUTO" for a PX4 auto mode we do not know,
    // "MODE <n>" for any other unknown number).
    std::string nameOf(std::uint32_t customMode) const;
    std::int32_t standardOf(std::uint32_t customMode) const;
    std::optional<std::uint32_t> customModeNamed(std::string_view name) const;

    // The modes an operator may pick, in the order a menu shows them.
    template <class Visit>
    void forEachSelectable(Visit&& visit) const {
        for (const ModeEntry& entry : _entries) {
            if ((entry.selectableOn & bit(_airframe)) != 0) {
                visit(entry);
            }
        }
    }
    std::size_t selectableCount() const;

    bool px4() const { return _px4; }

    static constexpr std::uint8_t bit(Airframe airframe) {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(airframe));
    }

private:
    ModeTable(std::span<const ModeEntry> entries, bool px4, Airframe airframe)
        : _entries(entries), _px4(px4), _airframe(airframe) {}

    const ModeEntry* find(std::uint32_t customMode) const;

    std::span<const ModeEntry> _entries;
    bool _px4;
    Airframe _airframe;
};

}  // namespace vantrel
