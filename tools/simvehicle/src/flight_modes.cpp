/*
 * Holds the flight mode tables of PX4 and of four ArduPilot vehicle kinds, and translates between
 * custom mode numbers and behaviours in both directions. ModeTable::of picks the table, find turns
 * a number into its name and behaviour, and mode_for turns a behaviour into the number to enter.
 * The two directions use separate lists and need not round-trip: on PX4, mode_for(guided) gives a
 * mode that find reports as hold. base_mode_for needs no table, only the behaviour and the armed
 * state.
 */
#include "flight_modes.h"

#include <array>
#include <utility>

#include "mavlink/enums.h"
#include "mavlink/px4_modes.h"

namespace kestrix::sim {

namespace {

using mavlink::CopterMode;
using mavlink::PlaneMode;
using mavlink::Px4AutoSubMode;
using mavlink::Px4MainMode;
using mavlink::Px4PosctlSubMode;
using mavlink::RoverMode;
using mavlink::SubMode;
using mavlink::px4_custom_mode;
using B = Behaviour;
using Preferred = std::pair<Behaviour, std::uint32_t>;

// PX4 tells its AUTO modes apart by the sub mode, so both parts must go into the number: main mode
// 4 with sub mode 3 (LOITER) packs to 0x03040000.
constexpr std::uint32_t px4_auto(std::uint8_t sub) { return px4_custom_mode(Px4MainMode::AUTO, sub); }

// find compares whole numbers, sub mode included, so each POSCTL variant needs a row of its own,
// and a sub mode without a row counts as unknown.
constexpr ModeInfo kPx4Modes[] = {
    {px4_custom_mode(Px4MainMode::MANUAL), "MANUAL", B::manual},
    {px4_custom_mode(Px4MainMode::STABILIZED), "STABILIZED", B::manual},
    {px4_custom_mode(Px4MainMode::ACRO), "ACRO", B::manual},
    {px4_custom_mode(Px4MainMode::RATTITUDE), "RATTITUDE", B::manual},
    {px4_custom_mode(Px4MainMode::ALTCTL), "ALTCTL", B::manual},
    {px4_custom_mode(Px4MainMode::POSCTL), "POSCTL", B::hold},
    {px4_custom_mode(Px4MainMode::POSCTL, Px4PosctlSubMode::ORBIT), "ORBIT", B::hold},
    {px4_custom_mode(Px4MainMode::POSCTL, Px4PosctlSubMode::SLOW), "POSITION_SLOW", B::hold},
    {px4_custom_mode(Px4MainMode::OFFBOARD), "OFFBOARD", B::guided},
    {px4_auto(Px4AutoSubMode::READY), "READY", B::hold},
    {px4_auto(Px4AutoSubMode::TAKEOFF), "TAKEOFF", B::takeoff},
    {px4_auto(Px4AutoSubMode::LOITER), "HOLD", B::hold},
    {px4_auto(Px4AutoSubMode::MISSION), "MISSION", B::mission},
    {px4_auto(Px4AutoSubMode::RTL), "RTL", B::return_home},
    {px4_auto(Px4AutoSubMode::LAND), "LAND", B::land},
    {px4_auto(Px4AutoSubMode::PRECLAND), "PRECLAND", B::land},
    {px4_auto(Px4AutoSubMode::FOLLOW_TARGET), "FOLLOW", B::hold},
    {px4_custom_mode(Px4MainMode::TERMINATION), "TERMINATION", B::land},
};
// Guided leads to LOITER rather than OFFBOARD, and manual to POSCTL; the table above gives both of
// these modes the behaviour hold. Surface has no entry, so it falls back to the initial mode, also
// LOITER.
constexpr Preferred kPx4Preferred[] = {
    {B::hold, px4_auto(Px4AutoSubMode::LOITER)},     {B::guided, px4_auto(Px4AutoSubMode::LOITER)},
    {B::takeoff, px4_auto(Px4AutoSubMode::TAKEOFF)}, {B::land, px4_auto(Px4AutoSubMode::LAND)},
    {B::return_home, px4_auto(Px4AutoSubMode::RTL)}, {B::mission, px4_auto(Px4AutoSubMode::MISSION)},
    {B::manual, px4_custom_mode(Px4MainMode::POSCTL)},
};

// Several modes share one behaviour (RTL, SMART_RTL and AUTO_RTL are all return_home), so the way
// back from behaviour to mode can't be read from these rows and has its own list below.
constexpr ModeInfo kCopterModes[] = {
    {CopterMode::STABILIZE, "STABILIZE", B::manual}, {CopterMode::ACRO, "ACRO", B::manual},
    {CopterMode::ALT_HOLD, "ALT_HOLD", B::manual},   {CopterMode::AUTO, "AUTO", B::mission},
    {CopterMode::GUIDED, "GUIDED", B::guided},       {CopterMode::LOITER, "LOITER", B::hold},
    {CopterMode::RTL, "RTL", B::return_home},        {CopterMode::CIRCLE, "CIRCLE", B::hold},
    {CopterMode::LAND, "LAND", B::land},             {CopterMode::DRIFT, "DRIFT", B::manual},
    {CopterMode::SPORT, "SPORT", B::manual},         {CopterMode::FLIP, "FLIP", B::manual},
    {CopterMode::AUTOTUNE, "AUTOTUNE", B::hold},     {CopterMode::POSHOLD, "POSHOLD", B::hold},
    {CopterMode::BRAKE, "BRAKE", B::hold},           {CopterMode::THROW, "THROW", B::manual},
    {CopterMode::AVOID_ADSB, "AVOID_ADSB", B::hold}, {CopterMode::GUIDED_NOGPS, "GUIDED_NOGPS", B::guided},
    {CopterMode::SMART_RTL, "SMART_RTL", B::return_home}, {CopterMode::FLOWHOLD, "FLOWHOLD", B::hold},
    {CopterMode::FOLLOW, "FOLLOW", B::hold},         {CopterMode::ZIGZAG, "ZIGZAG", B::manual},
    {CopterMode::SYSTEMID, "SYSTEMID", B::manual},   {CopterMode::AUTOROTATE, "AUTOROTATE", B::land},
    {CopterMode::AUTO_RTL, "AUTO_RTL", B::return_home}, {CopterMode::TURTLE, "TURTLE", B::manual},
};
// No copter mode has the behaviour takeoff, so a take-off runs in GUIDED. Looking that number up
// again yields guided, so the climb can't be recognised from the mode number alone.
constexpr Preferred kCopterPreferred[] = {
    {B::hold, CopterMode::LOITER},      {B::guided, CopterMode::GUIDED}, {B::takeoff, CopterMode::GUIDED},
    {B::land, CopterMode::LAND},        {B::return_home, CopterMode::RTL}, {B::mission, CopterMode::AUTO},
    {B::manual, CopterMode::STABILIZE},
};

// The same name can behave differently per vehicle: AUTOTUNE is manual here but hold on a copter.
constexpr ModeInfo kPlaneModes[] = {
    {PlaneMode::MANUAL, "MANUAL", B::manual},         {PlaneMode::CIRCLE, "CIRCLE", B::hold},
    {PlaneMode::STABILIZE, "STABILIZE", B::manual},   {PlaneMode::TRAINING, "TRAINING", B::manual},
    {PlaneMode::ACRO, "ACRO", B::manual},             {PlaneMode::FLY_BY_WIRE_A, "FBWA", B::manual},
    {PlaneMode::FLY_BY_WIRE_B, "FBWB", B::manual},    {PlaneMode::CRUISE, "CRUISE", B::manual},
    {PlaneMode::AUTOTUNE, "AUTOTUNE", B::manual},     {PlaneMode::AUTO, "AUTO", B::mission},
    {PlaneMode::RTL, "RTL", B::return_home},          {PlaneMode::LOITER, "LOITER", B::hold},
    {PlaneMode::TAKEOFF, "TAKEOFF", B::takeoff},      {PlaneMode::AVOID_ADSB, "AVOID_ADSB", B::hold},
    {PlaneMode::GUIDED, "GUIDED", B::guided},         {PlaneMode::QSTABILIZE, "QSTABILIZE", B::manual},
    {PlaneMode::QHOVER, "QHOVER", B::manual},         {PlaneMode::QLOITER, "QLOITER", B::hold},
    {PlaneMode::QLAND, "QLAND", B::land},             {PlaneMode::QRTL, "QRTL", B::return_home},
    {PlaneMode::QAUTOTUNE, "QAUTOTUNE", B::manual},   {PlaneMode::QACRO, "QACRO", B::manual},
    {PlaneMode::THERMAL, "THERMAL", B::hold},         {PlaneMode::LOITER_ALT_QLAND, "LOITER2QLAND", B::land},
    {PlaneMode::AUTOLAND, "AUTOLAND", B::land},
};
// Landing picks AUTOLAND, not one of the Q modes that also land.
constexpr Preferred kPlanePreferred[] = {
    {B::hold, PlaneMode::LOITER},       {B::guided, PlaneMode::GUIDED}, {B::takeoff, PlaneMode::TAKEOFF},
    {B::land, PlaneMode::AUTOLAND},     {B::return_home, PlaneMode::RTL}, {B::mission, PlaneMode::AUTO},
    {B::manual, PlaneMode::MANUAL},
};

constexpr ModeInfo kRoverModes[] = {
    {RoverMode::MANUAL, "MANUAL", B::manual},     {RoverMode::ACRO, "ACRO", B::manual},
    {RoverMode::STEERING, "STEERING", B::manual}, {RoverMode::HOLD, "HOLD", B::hold},
    {RoverMode::LOITER, "LOITER", B::hold},       {RoverMode::FOLLOW, "FOLLOW", B::hold},
    {RoverMode::SIMPLE, "SIMPLE", B::manual},     {RoverMode::DOCK, "DOCK", B::hold},
    {RoverMode::CIRCLE, "CIRCLE", B::hold},       {RoverMode::AUTO, "AUTO", B::mission},
    {RoverMode::RTL, "RTL", B::return_home},      {RoverMode::SMART_RTL, "SMART_RTL", B::return_home},
    {RoverMode::GUIDED, "GUIDED", B::guided},
};
// A rover has no landing mode, so land becomes HOLD. Takeoff and surface are left out and end in
// the initial mode, MANUAL.
constexpr Preferred kRoverPreferred[] = {
    {B::hold, RoverMode::HOLD},       {B::guided, RoverMode::GUIDED},   {B::land, RoverMode::HOLD},
    {B::return_home, RoverMode::RTL}, {B::mission, RoverMode::AUTO},    {B::manual, RoverMode::MANUAL},
};

constexpr ModeInfo kSubModes[] = {
    {SubMode::STABILIZE, "STABILIZE", B::manual}, {SubMode::ACRO, "ACRO", B::manual},
    {SubMode::ALT_HOLD, "ALT_HOLD", B::manual},   {SubMode::AUTO, "AUTO", B::mission},
    {SubMode::GUIDED, "GUIDED", B::guided},       {SubMode::CIRCLE, "CIRCLE", B::hold},
    {SubMode::SURFACE, "SURFACE", B::surface},    {SubMode::POSHOLD, "POSHOLD", B::hold},
    {SubMode::MANUAL, "MANUAL", B::manual},
};
// Land and surface both lead to SURFACE, whose behaviour is surface. Takeoff and return_home have
// no entry, so mode_for answers MANUAL for them.
constexpr Preferred kSubPreferred[] = {
    {B::hold, SubMode::POSHOLD}, {B::guided, SubMode::GUIDED},   {B::land, SubMode::SURFACE},
    {B::mission, SubMode::AUTO}, {B::manual, SubMode::MANUAL},   {B::surface, SubMode::SURFACE},
};

// A ModeTable stores spans, not copies, so the arrays behind it must live as long as it does; here
// they are constants with static storage. The middle argument is both the start mode and the
// fallback of mode_for.
const ModeTable kPx4(kPx4Modes, px4_auto(Px4AutoSubMode::LOITER), kPx4Preferred);
const ModeTable kCopter(kCopterModes, CopterMode::STABILIZE, kCopterPreferred);
const ModeTable kPlane(kPlaneModes, PlaneMode::MANUAL, kPlanePreferred);
const ModeTable kRover(kRoverModes, RoverMode::MANUAL, kRoverPreferred);
const ModeTable kSub(kSubModes, SubMode::MANUAL, kSubPreferred);

}  // namespace

// PX4 uses one table for every vehicle kind, so kind matters only for ArduPilot. The reference is
// to a constant of this file and may be kept.
const ModeTable& ModeTable::of(Autopilot autopilot, VehicleKind kind) {
  if (autopilot == Autopilot::px4) return kPx4;
  switch (kind) {
    case VehicleKind::plane: return kPlane;
    case VehicleKind::rover: return kRover;
    case VehicleKind::sub: return kSub;
    case VehicleKind::copter: break;
  }
  return kCopter;
}

// Gives null for a number outside the table, which callers must check before they use the result.
// A pointer that is returned stays valid, since it points into the constant rows.
const ModeInfo* ModeTable::find(std::uint32_t custom_mode) const noexcept {
  for (const auto& m : modes_) {
    if (m.custom_mode == custom_mode) return &m;
  }
  return nullptr;
}

// Never fails: a behaviour without an entry gives the initial mode, so a caller can't tell a
// fallback from a real match. For example, return_home on a sub gives MANUAL.
std::uint32_t ModeTable::mode_for(Behaviour behaviour) const noexcept {
  for (const auto& [b, mode] : preferred_) {
    if (b == behaviour) return mode;
  }
  return initial_;
}

std::uint8_t base_mode_for(Behaviour behaviour, bool armed) noexcept {
  using mavlink::MavModeFlag;
  // The custom mode flag tells the ground station to read the mode from custom_mode, so it must be
  // set in every case. An armed mission adds up to 1 + 16 + 4 + 8 + 128 = 157, a disarmed hold to
  // 1 + 16 + 8 = 25.
  std::uint8_t flags = MavModeFlag::CUSTOM_MODE_ENABLED | MavModeFlag::STABILIZE_ENABLED;
  switch (behaviour) {
    case Behaviour::manual: flags |= MavModeFlag::MANUAL_INPUT_ENABLED; break;
    case Behaviour::mission: flags |= MavModeFlag::AUTO_ENABLED | MavModeFlag::GUIDED_ENABLED; break;
    default: flags |= MavModeFlag::GUIDED_ENABLED; break;
  }
  if (armed) flags |= MavModeFlag::SAFETY_ARMED;
  return flags;
}

}  // namespace kestrix::sim
