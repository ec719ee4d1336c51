/*
 * Turns the autopilot and vehicle type numbers of a heartbeat into a list of flight modes, and
 * translates between a mode's number, name and standard equivalent. ModeTable::of reduces the two
 * numbers to an autopilot family and an airframe, then picks one of five constant arrays. The
 * table it returns only views that array and adds the airframe and a PX4 flag. Lookups search all
 * rows, while menus filter the same rows by airframe bit, so a mode can be recognised without
 * being offered. The arrays are constant and live as long as the program, so row pointers outlast
 * the table they came from.
 */
#include "mode_tables.h"

#include "kestrix_core.h"
#include "mavlink/enums.h"
#include "mavlink/px4_modes.h"

namespace vantrel {

namespace mav = kestrix::mavlink;
using mav::CopterMode;
using mav::MavType;
using mav::PlaneMode;
using mav::Px4AutoSubMode;
using mav::Px4MainMode;
using mav::Px4PosctlSubMode;
using mav::RoverMode;
using mav::SubMode;
using mav::px4_custom_mode;

namespace {

// Masks for ModeEntry::selectableOn, one bit per Airframe in enum order: multirotor is 1,
// fixedWing 2, vtol 4. Reordering the enum moves these along with it, but a ninth airframe would
// no longer fit the eight bits.
constexpr std::uint8_t kMultirotor = ModeTable::bit(Airframe::multirotor);
constexpr std::uint8_t kFixedWing = ModeTable::bit(Airframe::fixedWing);
constexpr std::uint8_t kVtol = ModeTable::bit(Airframe::vtol);
// Has the bits of rover, boat, submarine and other set too, so a row with this mask is offered
// even on a vehicle type that airframeOf cannot place.
constexpr std::uint8_t kAny = 0xFF;
// 2 | 4 = 6: matches fixedWing and vtol, and no other airframe.
constexpr std::uint8_t kPlanes = kFixedWing | kVtol;
// No airframe bit matches 0, so menus skip the row. It still has to be in the array, or a vehicle
// reporting the mode would get a fallback name and an unknown standard mode.
constexpr std::uint8_t kNever = 0;

// PX4's automatic modes share the main mode AUTO and differ only in the sub mode, so both parts
// are needed to tell HOLD from MISSION.
constexpr std::uint32_t px4Auto(std::uint8_t sub) { return px4_custom_mode(Px4MainMode::AUTO, sub); }
// PX4's altitude cruise of fixed-wing flight (main mode 11).
constexpr std::uint8_t kPx4AltitudeCruise = 11;

// One array serves every PX4 airframe, and the masks do the sorting: eleven rows are kAny, to
// which a multirotor adds FOLLOW and PRECLAND, a fixed wing CRUISE, and a VTOL CRUISE and
// VTOL_TAKEOFF. Row order is menu order. Several rows may share a standard mode, as POSCTL and
// POSITION_SLOW do, so a standard mode does not lead back to a single custom mode.
constexpr ModeEntry kPx4[] = {
    {px4_custom_mode(Px4MainMode::MANUAL), "MANUAL", KESTRIX_FLIGHT_MODE_MANUAL, kAny},
    {px4_custom_mode(Px4MainMode::STABILIZED), "STABILIZED", KESTRIX_FLIGHT_MODE_STABILIZED, kAny},
    {px4_custom_mode(Px4MainMode::ACRO), "ACRO", KESTRIX_FLIGHT_MODE_ACRO, kAny},
    {px4_custom_mode(Px4MainMode::RATTITUDE), "RATTITUDE", KESTRIX_FLIGHT_MODE_RATTITUDE, kNever},
    {px4_custom_mode(Px4MainMode::ALTCTL), "ALTCTL", KESTRIX_FLIGHT_MODE_ALTCTL, kAny},
    {px4_custom_mode(Px4MainMode::POSCTL), "POSCTL", KESTRIX_FLIGHT_MODE_POSCTL, kAny},
    {px4_custom_mode(Px4MainMode::POSCTL, Px4PosctlSubMode::SLOW), "POSITION_SLOW", KESTRIX_FLIGHT_MODE_POSCTL,
     kNever},
    {px4_custom_mode(Px4MainMode::POSCTL, Px4PosctlSubMode::ORBIT), "ORBIT", KESTRIX_FLIGHT_MODE_ORBIT, kNever},
    {px4_custom_mode(kPx4AltitudeCruise), "CRUISE", KESTRIX_FLIGHT_MODE_ALTCTL, kPlanes},
    {px4_custom_mode(Px4MainMode::OFFBOARD), "OFFBOARD", KESTRIX_FLIGHT_MODE_OFFBOARD, kAny},
    {px4Auto(Px4AutoSubMode::READY), "READY", KESTRIX_FLIGHT_MODE_UNKNOWN, kNever},
    {px4Auto(Px4AutoSubMode::TAKEOFF), "TAKEOFF", KESTRIX_FLIGHT_MODE_AUTO_TAKEOFF, kAny},
    {px4Auto(Px4AutoSubMode::LOITER), "HOLD", KESTRIX_FLIGHT_MODE_AUTO_LOITER, kAny},
    {px4Auto(Px4AutoSubMode::MISSION), "MISSION", KESTRIX_FLIGHT_MODE_AUTO_MISSION, kAny},
    {px4Auto(Px4AutoSubMode::RTL), "RTL", KESTRIX_FLIGHT_MODE_AUTO_RTL, kAny},
    {px4Auto(Px4AutoSubMode::LAND), "LAND", KESTRIX_FLIGHT_MODE_AUTO_LAND, kAny},
    {px4Auto(Px4AutoSubMode::FOLLOW_TARGET), "FOLLOW", KESTRIX_FLIGHT_MODE_AUTO_FOLLOW_TARGET, kMultirotor},
    {px4Auto(Px4AutoSubMode::PRECLAND), "PRECLAND", KESTRIX_FLIGHT_MODE_AUTO_PRECLAND, kMultirotor},
    {px4Auto(Px4AutoSubMode::VTOL_TAKEOFF), "VTOL_TAKEOFF", KESTRIX_FLIGHT_MODE_AUTO_VTOL_TAKEOFF, kVtol},
    {px4_custom_mode(Px4MainMode::TERMINATION), "TERMINATION", KESTRIX_FLIGHT_MODE_TERMINATION, kNever},
};

// Also the table for ArduPilot vehicles of airframe other, which is why the rows say kAny: with
// kMultirotor such a vehicle would have an empty menu. KESTRIX_FLIGHT_MODE_UNKNOWN marks a mode
// without a standard equivalent here; its name and number still work.
constexpr ModeEntry kCopter[] = {
    {CopterMode::STABILIZE, "STABILIZE", KESTRIX_FLIGHT_MODE_STABILIZED, kAny},
    {CopterMode::ACRO, "ACRO", KESTRIX_FLIGHT_MODE_ACRO, kAny},
    {CopterMode::ALT_HOLD, "ALT_HOLD", KESTRIX_FLIGHT_MODE_ALTCTL, kAny},
    {CopterMode::AUTO, "AUTO", KESTRIX_FLIGHT_MODE_AUTO_MISSION, kAny},
    {CopterMode::GUIDED, "GUIDED", KESTRIX_FLIGHT_MODE_UNKNOWN, kAny},
    {CopterMode::LOITER, "LOITER", KESTRIX_FLIGHT_MODE_AUTO_LOITER, kAny},
    {CopterMode::RTL, "RTL", KESTRIX_FLIGHT_MODE_AUTO_RTL, kAny},
    {CopterMode::CIRCLE, "CIRCLE", KESTRIX_FLIGHT_MODE_ORBIT, kAny},
    {CopterMode::LAND, "LAND", KESTRIX_FLIGHT_MODE_AUTO_LAND, kAny},
    {CopterMode::DRIFT, "DRIFT", KESTRIX_FLIGHT_MODE_UNKNOWN, kAny},
    {CopterMode::SPORT, "SPORT", KESTRIX_FLIGHT_MODE_UNKNOWN, kAny},
    {CopterMode::FLIP, "FLIP", KESTRIX_FLIGHT_MODE_UNKNOWN, kAny},
    {CopterMode::AUTOTUNE, "AUTOTUNE", KESTRIX_FLIGHT_MODE_UNKNOWN, kAny},
    {CopterMode::POSHOLD, "POSHOLD", KESTRIX_FLIGHT_MODE_POSCTL, kAny},
    {CopterMode::BRAKE, "BRAKE", KESTRIX_FLIGHT_MODE_AUTO_LOITER, kAny},
    {CopterMode::THROW, "THROW", KESTRIX_FLIGHT_MODE_UNKNOWN, kAny},
    {CopterMode::AVOID_ADSB, "AVOID_ADSB", KESTRIX_FLIGHT_MODE_UNKNOWN, kAny},
    {CopterMode::GUIDED_NOGPS, "GUIDED_NOGPS", KESTRIX_FLIGHT_MODE_UNKNOWN, kAny},
    {CopterMode::SMART_RTL, "SMART_RTL", KESTRIX_FLIGHT_MODE_AUTO_RTL, kAny},
    {CopterMode::FLOWHOLD, "FLOWHOLD", KESTRIX_FLIGHT_MODE_UNKNOWN, kAny},
    {CopterMode::FOLLOW, "FOLLOW", KESTRIX_FLIGHT_MODE_AUTO_FOLLOW_TARGET, kAny},
    {CopterMode::ZIGZAG, "ZIGZAG", KESTRIX_FLIGHT_MODE_UNKNOWN, kAny},
    {CopterMode::SYSTEMID, "SYSTEMID", KESTRIX_FLIGHT_MODE_UNKNOWN, kAny},
    {CopterMode::AUTOROTATE, "AUTOROTATE", KESTRIX_FLIGHT_MODE_UNKNOWN, kAny},
    // Reported while AUTO flies a landing sequence; not a mode to pick.
    {CopterMode::AUTO_RTL, "AUTO_RTL", KESTRIX_FLIGHT_MODE_AUTO_RTL, kNever},
    {CopterMode::TURTLE, "TURTLE", KESTRIX_FLIGHT_MODE_UNKNOWN, kAny},
};

// Shared by fixed wings and VTOLs. The modes marked kVtol, those starting with Q and
// LOITER_ALT_QLAND, are hidden from a plain fixed wing: of the 26 rows it is offered 17, a VTOL
// 25, and INITIALISING goes to neither.
constexpr ModeEntry kPlane[] = {
    {PlaneMode::MANUAL, "MANUAL", KESTRIX_FLIGHT_MODE_MANUAL, kAny},
    {PlaneMode::CIRCLE, "CIRCLE", KESTRIX_FLIGHT_MODE_ORBIT, kAny},
    {PlaneMode::STABILIZE, "STABILIZE", KESTRIX_FLIGHT_MODE_STABILIZED, kAny},
    {PlaneMode::TRAINING, "TRAINING", KESTRIX_FLIGHT_MODE_UNKNOWN, kAny},
    {PlaneMode::ACRO, "ACRO", KESTRIX_FLIGHT_MODE_ACRO, kAny},
    {PlaneMode::FLY_BY_WIRE_A, "FBWA", KESTRIX_FLIGHT_MODE_STABILIZED, kAny},
    {PlaneMode::FLY_BY_WIRE_B, "FBWB", KESTRIX_FLIGHT_MODE_ALTCTL, kAny},
    {PlaneMode::CRUISE, "CRUISE", KESTRIX_FLIGHT_MODE_UNKNOWN, kAny},
    {PlaneMode::AUTOTUNE, "AUTOTUNE", KESTRIX_FLIGHT_MODE_UNKNOWN, kAny},
    {PlaneMode::AUTO, "AUTO", KESTRIX_FLIGHT_MODE_AUTO_MISSION, kAny},
    {PlaneMode::RTL, "RTL", KESTRIX_FLIGHT_MODE_AUTO_RTL, kAny},
    {PlaneMode::LOITER, "LOITER", KESTRIX_FLIGHT_MODE_AUTO_LOITER, kAny},
    {PlaneMode::TAKEOFF, "TAKEOFF", KESTRIX_FLIGHT_MODE_AUTO_TAKEOFF, kAny},
    {PlaneMode::AVOID_ADSB, "AVOID_ADSB", KESTRIX_FLIGHT_MODE_UNKNOWN, kAny},
    {PlaneMode::GUIDED, "GUIDED", KESTRIX_FLIGHT_MODE_UNKNOWN, kAny},
    {PlaneMode::INITIALIZING, "INITIALISING", KESTRIX_FLIGHT_MODE_UNKNOWN, kNever},
    {PlaneMode::QSTABILIZE, "QSTABILIZE", KESTRIX_FLIGHT_MODE_STABILIZED, kVtol},
    {PlaneMode::QHOVER, "QHOVER", KESTRIX_FLIGHT_MODE_ALTCTL, kVtol},
    {PlaneMode::QLOITER, "QLOITER", KESTRIX_FLIGHT_MODE_AUTO_LOITER, kVtol},
    {PlaneMode::QLAND, "QLAND", KESTRIX_FLIGHT_MODE_AUTO_LAND, kVtol},
    {PlaneMode::QRTL, "QRTL", KESTRIX_FLIGHT_MODE_AUTO_RTL, kVtol},
    {PlaneMode::QAUTOTUNE, "QAUTOTUNE", KESTRIX_FLIGHT_MODE_UNKNOWN, kVtol},
    {PlaneMode::QACRO, "QACRO", KESTRIX_FLIGHT_MODE_ACRO, kVtol},
    {PlaneMode::THERMAL, "THERMAL", KESTRIX_FLIGHT_MODE_UNKNOWN, kAny},
    {PlaneMode::LOITER_ALT_QLAND, "LOITER_ALT_QLAND", KESTRIX_FLIGHT_MODE_AUTO_LAND, kVtol},
    {PlaneMode::AUTOLAND, "AUTOLAND", KESTRIX_FLIGHT_MODE_AUTO_LAND, kAny},
};

// Shared by rovers and boats, which get the same 13 choices; INITIALISING is only recognised when
// reported.
constexpr ModeEntry kRoverModes[] = {
    {RoverMode::MANUAL, "MANUAL", KESTRIX_FLIGHT_MODE_MANUAL, kAny},
    {RoverMode::ACRO, "ACRO", KESTRIX_FLIGHT_MODE_ACRO, kAny},
    {RoverMode::STEERING, "STEERING", KESTRIX_FLIGHT_MODE_UNKNOWN, kAny},
    {RoverMode::HOLD, "HOLD", KESTRIX_FLIGHT_MODE_AUTO_LOITER, kAny},
    {RoverMode::LOITER, "LOITER", KESTRIX_FLIGHT_MODE_AUTO_LOITER, kAny},
    {RoverMode::FOLLOW, "FOLLOW", KESTRIX_FLIGHT_MODE_AUTO_FOLLOW_TARGET, kAny},
    {RoverMode::SIMPLE, "SIMPLE", KESTRIX_FLIGHT_MODE_UNKNOWN, kAny},
    {RoverMode::DOCK, "DOCK", KESTRIX_FLIGHT_MODE_UNKNOWN, kAny},
    {RoverMode::CIRCLE, "CIRCLE", KESTRIX_FLIGHT_MODE_ORBIT, kAny},
    {RoverMode::AUTO, "AUTO", KESTRIX_FLIGHT_MODE_AUTO_MISSION, kAny},
    {RoverMode::RTL, "RTL", KESTRIX_FLIGHT_MODE_AUTO_RTL, kAny},
    {RoverMode::SMART_RTL, "SMART_RTL", KESTRIX_FLIGHT_MODE_AUTO_RTL, kAny},
    {RoverMode::GUIDED, "GUIDED", KESTRIX_FLIGHT_MODE_UNKNOWN, kAny},
    {RoverMode::INITIALIZING, "INITIALISING", KESTRIX_FLIGHT_MODE_UNKNOWN, kNever},
};

// Used for the submarine airframe alone, with no row held back from the menu.
constexpr ModeEntry kSubModes[] = {
    {SubMode::STABILIZE, "STABILIZE", KESTRIX_FLIGHT_MODE_STABILIZED, kAny},
    {SubMode::ACRO, "ACRO", KESTRIX_FLIGHT_MODE_ACRO, kAny},
    {SubMode::ALT_HOLD, "ALT_HOLD", KESTRIX_FLIGHT_MODE_ALTCTL, kAny},
    {SubMode::AUTO, "AUTO", KESTRIX_FLIGHT_MODE_AUTO_MISSION, kAny},
    {SubMode::GUIDED, "GUIDED", KESTRIX_FLIGHT_MODE_UNKNOWN, kAny},
    {SubMode::CIRCLE, "CIRCLE", KESTRIX_FLIGHT_MODE_ORBIT, kAny},
    {SubMode::SURFACE, "SURFACE", KESTRIX_FLIGHT_MODE_UNKNOWN, kAny},
    {SubMode::POSHOLD, "POSHOLD", KESTRIX_FLIGHT_MODE_POSCTL, kAny},
    {SubMode::MANUAL, "MANUAL", KESTRIX_FLIGHT_MODE_MANUAL, kAny},
    {SubMode::MOTORDETECT, "MOTORDETECT", KESTRIX_FLIGHT_MODE_UNKNOWN, kAny},
    {SubMode::SURFTRAK, "SURFTRAK", KESTRIX_FLIGHT_MODE_UNKNOWN, kAny},
};

}  // namespace

// Vehicle types are grouped only as finely as the mode tables need. A type not listed becomes
// other rather than an error: under PX4 it is then offered just the kAny rows, under ArduPilot the
// copter modes.
Airframe airframeOf(std::uint8_t mavType) {
    switch (mavType) {
        case MavType::QUADROTOR:
        case MavType::COAXIAL:
        case MavType::HELICOPTER:
        case MavType::HEXAROTOR:
        case MavType::OCTOROTOR:
        case MavType::TRICOPTER:
        case MavType::DODECAROTOR:
        case MavType::DECAROTOR:
        case MavType::GENERIC_MULTIROTOR:
            return Airframe::multirotor;
        case MavType::FIXED_WING:
        case MavType::FLAPPING_WING:
        case MavType::KITE:
        case MavType::PARAFOIL:
            return Airframe::fixedWing;
        case MavType::VTOL_TAILSITTER_DUOROTOR:
        case MavType::VTOL_TAILSITTER_QUADROTOR:
        case MavType::VTOL_TILTROTOR:
        case MavType::VTOL_FIXEDROTOR:
        case MavType::VTOL_TAILSITTER:
        case MavType::VTOL_TILTWING:
        case MavType::VTOL_RESERVED5:
        case MavType::VTOL_GYRODYNE:
            return Airframe::vtol;
        case MavType::GROUND_ROVER:
            return Airframe::rover;
        case MavType::SURFACE_BOAT:
            return Airframe::boat;
        case MavType::SUBMARINE:
            return Airframe::submarine;
        default:
            return Airframe::other;
    }
}

// The unknown result matters to ModeTable::of, which returns no table for it, so another
// autopilot's mode numbers are never read with the wrong names.
std::int32_t autopilotTypeOf(std::uint8_t mavAutopilot) {
    switch (mavAutopilot) {
        case mav::MavAutopilot::ARDUPILOTMEGA:
            return KESTRIX_AUTOPILOT_ARDUPILOT;
        case mav::MavAutopilot::PX4:
            return KESTRIX_AUTOPILOT_PX4;
        default:
            return KESTRIX_AUTOPILOT_UNKNOWN;
    }
}

// The autopilot is decided first because the same custom mode number means different things to PX4
// and ArduPilot. The airframe chooses the array for ArduPilot only, but is stored in both cases,
// as forEachSelectable filters by it.
std::optional<ModeTable> ModeTable::of(std::uint8_t mavAutopilot, std::uint8_t mavType) {
    const Airframe airframe = airframeOf(mavType);
    switch (autopilotTypeOf(mavAutopilot)) {
        case KESTRIX_AUTOPILOT_PX4:
            // The flag true lets nameOf split a number into main and sub mode; the ArduPilot
            // tables pass false because their mode numbers are plain.
            return ModeTable(kPx4, true, airframe);
        case KESTRIX_AUTOPILOT_ARDUPILOT:
            switch (airframe) {
                case Airframe::fixedWing:
                case Airframe::vtol:
                    return ModeTable(kPlane, false, airframe);
                case Airframe::rover:
                case Airframe::boat:
                    return ModeTable(kRoverModes, false, airframe);
                case Airframe::submarine:
                    return ModeTable(kSubModes, false, airframe);
                case Airframe::multirotor:
                case Airframe::other:
                    return ModeTable(kCopter, false, airframe);
            }
            // Reached only by an Airframe value without a case above, so an airframe added to the
            // enum has no ArduPilot table until it gets a case.
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// Compares the whole number, so a PX4 main mode with an unlisted sub mode does not match the row
// of the bare main mode. Selectability plays no part. Null means the number is not in the table.
const ModeEntry* ModeTable::find(std::uint32_t customMode) const {
    for (const ModeEntry& entry : _entries) {
        if (entry.customMode == customMode) {
            return &entry;
        }
    }
    return nullptr;
}

std::string ModeTable::nameOf(std::uint32_t customMode) const {
    if (const ModeEntry* entry = find(customMode)) {
        return entry->name;
    }
    // Tried only after the exact search, so a listed sub mode keeps its own name. The _px4 test
    // comes first because an ArduPilot number has no main mode to extract. The "AUTO" given here
    // cannot be turned back by customModeNamed, as no PX4 row has that name.
    if (_px4 && mav::px4_main_mode(customMode) == Px4MainMode::AUTO) {
        return "AUTO";
    }
    // An unlisted number stays visible to the operator: 99 on a copter gives "MODE 99".
    return "MODE " + std::to_string(customMode);
}

// KESTRIX_FLIGHT_MODE_UNKNOWN has two meanings here: the number is not listed, or it is listed
// without a standard equivalent, such as the copter's GUIDED. nameOf tells the two apart.
std::int32_t ModeTable::standardOf(std::uint32_t customMode) const {
    const ModeEntry* entry = find(customMode);
    return entry != nullptr ? entry->standard : KESTRIX_FLIGHT_MODE_UNKNOWN;
}

// The match is exact and case-sensitive: "HOLD" finds PX4's loiter mode, "hold" finds nothing.
// Rows that menus hide are found as well, so a result does not mean the mode is selectable on this
// airframe.
std::optional<std::uint32_t> ModeTable::customModeNamed(std::string_view name) const {
    for (const ModeEntry& entry : _entries) {
        if (name == entry.name) {
            return entry.customMode;
        }
    }
    return std::nullopt;
}

// Counts through forEachSelectable, so the number agrees with the rows a menu visits.
std::size_t ModeTable::selectableCount() const {
    std::size_t count = 0;
    forEachSelectable([&](const ModeEntry&) { ++count; });
    return count;
}

}  // namespace vantrel
