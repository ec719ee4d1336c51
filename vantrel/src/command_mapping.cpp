/*
 * Translates one application command into the ordered MAVLink steps that carry it out on a given
 * vehicle. mapCommand() creates a short-lived Mapper, which looks up the mode table for the
 * autopilot and vehicle type, then checks the parameters and picks the steps. The autopilot
 * decides the form: PX4 takes altitudes above sea level and needs a known home, while ArduPilot
 * takes them above home and sometimes needs a mode change first. Bad input and missing facts leave
 * as exceptions, so a caller gets either the full list or none of it.
 */
#include "command_mapping.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "core_error.h"
#include "mavlink/enums.h"
#include "mavlink/px4_modes.h"
#include "mode_tables.h"
#include "vehicle_registry.h"

namespace vantrel {

namespace mav = kestrix::mavlink;
using mav::MavCmd;

namespace {

// In these MAVLink parameters NaN leaves the choice to the vehicle. Zero could not say that, since
// latitude 0 is a real place.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// For texts only: the stream's default of six significant digits turns 47.3977419 into 47.3977.
std::string number(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

[[noreturn]] void invalid(std::string text) { fail(KESTRIX_ERR_INVALID_ARGUMENT, std::move(text)); }

// A shorter list fills the parameters from the first one up and leaves the rest 0, so {1} becomes
// 1, 0, 0, 0, 0, 0, 0.
CommandStep longStep(std::uint16_t command, std::array<float, 7> param = {}) {
    CommandStep step;
    step.command = command;
    step.param = param;
    return step;
}

// Degrees times 1e7, so 47.3977418 becomes 473977418. The largest longitude, 180, gives
// 1800000000, which still fits in 32 signed bits.
std::int32_t degreesE7(double degrees) { return static_cast<std::int32_t>(std::lround(degrees * 1e7)); }

// The steps of a command by autopilot; built once the vehicle and the parameters are checked.
class Mapper {
public:
    // Only references to the command and the vehicle are kept, so a Mapper must not outlive them.
    Mapper(const KestrixCommand& command, const VehicleFacts& vehicle)
        : _command(command), _vehicle(vehicle), _modes(ModeTable::of(vehicle.mavAutopilot, vehicle.mavType)) {}

    std::vector<CommandStep> steps();

private:
    // Without a mode table both px4() and ardupilot() are false, so "not PX4" alone does not mean
    // ArduPilot. The methods below test both before they use *_modes.
    bool px4() const { return _modes && _modes->px4(); }
    bool ardupilot() const { return _modes && !_modes->px4(); }
    Airframe airframe() const { return airframeOf(_vehicle.mavType); }
    // The reported VTOL state counts as well as the type, so a vehicle typed as a plain fixed wing
    // is still a VTOL once it reports a state.
    bool vtol() const { return airframe() == Airframe::vtol || _vehicle.vtolState != mav::MavVtolState::UNDEFINED; }

    [[noreturn]] void needsKnownAutopilot() const {
        fail(KESTRIX_ERR_UNSUPPORTED, std::string(commandTypeName(_command.command)) + " needs a PX4 or ArduPilot autopilot; " +
                                          _vehicle.name() + " reports autopilot " +
                                          std::to_string(_vehicle.mavAutopilot));
    }

    // Runs before any range check, because NaN compares false with everything and would slip past
    // a test such as altitude <= 0.
    double finiteParam(double value, const char* what) const {
        if (!std::isfinite(value)) {
            invalid(std::string(commandTypeName(_command.command)) + " needs a finite " + what + ", got " + number(value));
        }
        return value;
    }

    double homeAltitude() const {
        if (!_vehicle.homeAltitude) {
            fail(KESTRIX_ERR_INVALID_STATE, "the home position of " + _vehicle.name() +
                                                " is not known yet; PX4 takes altitudes above sea level");
        }
        return *_vehicle.homeAltitude;
    }

    // The custom mode of a mode the autopilot must have.
    CommandStep modeStep(const char* name) const {
        // Needs a mode table, so callers must have established that there is one. A missing name
        // is an internal error since the names are literals in this file, not input.
        const auto custom = _modes->customModeNamed(name);
        if (!custom) {
            fail(KESTRIX_ERR_INTERNAL, std::string("no mode ") + name + " in the mode table");
        }
        return setModeStep(_modes->px4(), *custom);
    }

    // A mode change unless the vehicle is in that mode already, then `step`.
    std::vector<CommandStep> inMode(const char* name, CommandStep step) const {
        std::vector<CommandStep> steps;
        // Decided by the last mode the vehicle reported: a copter already in GUIDED gets one step,
        // and one in another mode gets the mode change first and then the step.
        if (_modes->nameOf(_vehicle.customMode) != name) {
            steps.push_back(modeStep(name));
        }
        steps.push_back(step);
        return steps;
    }

    std::vector<CommandStep> takeoff() const;
    std::vector<CommandStep> land() const;
    std::vector<CommandStep> pause() const;
    std::vector<CommandStep> reposition(double latitude, double longitude, double relativeAltitude) const;
    std::vector<CommandStep> changeSpeed() const;

    const KestrixCommand& _command;
    const VehicleFacts& _vehicle;
    std::optional<ModeTable> _modes;
};

std::vector<CommandStep> Mapper::steps() {
    switch (_command.command) {
        case KESTRIX_COMMAND_ARM:
            // The application sends zeros; param1 = 1 arms.
            return {longStep(MavCmd::COMPONENT_ARM_DISARM, {1})};
        case KESTRIX_COMMAND_DISARM:
            return {longStep(MavCmd::COMPONENT_ARM_DISARM, {0})};
        case KESTRIX_COMMAND_TAKEOFF:
            return takeoff();
        case KESTRIX_COMMAND_LAND:
            return land();
        case KESTRIX_COMMAND_RTL:
            return {longStep(MavCmd::NAV_RETURN_TO_LAUNCH)};
        case KESTRIX_COMMAND_PAUSE:
            return pause();
        case KESTRIX_COMMAND_RESUME:
            // Tested here because modeStep() uses the table unchecked, and px4() alone would send
            // an unknown autopilot down the ArduPilot branch.
            if (!_modes) {
                needsKnownAutopilot();
            }
            return {modeStep(px4() ? "MISSION" : "AUTO")};
        case KESTRIX_COMMAND_START_MISSION: {
            const CommandStep start = longStep(MavCmd::MISSION_START, {0, 0});
            // Only ArduPilot is put into AUTO first. A vehicle with an unknown autopilot still
            // gets the plain start, as no mode table is needed for it.
            return ardupilot() ? inMode("AUTO", start) : std::vector<CommandStep>{start};
        }
        case KESTRIX_COMMAND_CHANGE_ALTITUDE: {
            const double altitude = finiteParam(_command.param1, "altitude");
            // An altitude change is sent as a reposition to the place where the vehicle was last
            // known to be, so it cannot be built without a position.
            if (!_vehicle.latitude || !_vehicle.longitude) {
                fail(KESTRIX_ERR_INVALID_STATE, "the position of " + _vehicle.name() + " is not known yet");
            }
            return reposition(*_vehicle.latitude, *_vehicle.longitude, altitude);
        }
        case KESTRIX_COMMAND_GO_TO: {
            const double latitude = finiteParam(_command.param1, "latitude");
            const double longitude = finiteParam(_command.param2, "longitude");
            const double altitude = finiteParam(_command.param3, "altitude");
            // The limits themselves are allowed. Staying within them also keeps the conversion to
            // 1e-7 degrees inside its integer range.
            if (std::abs(latitude) > 90 || std::abs(longitude) > 180) {
                invalid("goTo needs a latitude in -90..90 and a longitude in -180..180, got " + number(latitude) +
                        ", " + number(longitude));
            }
            return reposition(latitude, longitude, altitude);
        }
        case KESTRIX_COMMAND_ORBIT:
            fail(KESTRIX_ERR_UNSUPPORTED, "orbit commands are not supported");
        case KESTRIX_COMMAND_CHANGE_SPEED:
            return changeSpeed();
        case KESTRIX_COMMAND_ACTUATOR_TEST:
            invalid("actuator tests are sent with kestrix_actuator_test");
        case KESTRIX_COMMAND_SENSOR_FACTORY_RESET:
            return {longStep(MavCmd::PREFLIGHT_STORAGE, {mav::PreflightStorageParameterAction::RESET_SENSOR_DEFAULT, -1})};
        case KESTRIX_COMMAND_REBOOT:
            return {longStep(MavCmd::PREFLIGHT_REBOOT_SHUTDOWN, {1, 0})};
        case KESTRIX_COMMAND_PARAM_RESET_DEFAULTS:
            return {longStep(MavCmd::PREFLIGHT_STORAGE, {mav::PreflightStorageParameterAction::RESET_FACTORY_DEFAULT, -1})};
        case KESTRIX_COMMAND_AUTOTUNE:
            invalid("autotune is requested with kestrix_autotune_request");
        case KESTRIX_COMMAND_RC_CALIBRATION:
            // Checked exactly, so that 0.5 or NaN is refused instead of being passed on. The value
            // goes into param4, the radio field of the calibration command; for an end, all the
            // parameters are therefore 0.
            if (_command.param1 != 0 && _command.param1 != 1) {
                invalid("rcCalibration needs param1 1 (start) or 0 (end), got " + number(_command.param1));
            }
            return {longStep(MavCmd::PREFLIGHT_CALIBRATION, {0, 0, 0, static_cast<float>(_command.param1)})};
        default:
            invalid("unknown command type " + std::to_string(_command.command));
    }
}

std::vector<CommandStep> Mapper::takeoff() const {
    const double altitude = finiteParam(_command.param1, "altitude");
    if (altitude <= 0) {
        invalid("takeoff needs an altitude above home greater than 0 m, got " + number(altitude));
    }
    // With home at 488 m, a takeoff to 10 m is sent to PX4 as 498. homeAltitude() throws while
    // home is unknown, so nothing is sent with a guessed height.
    if (px4()) {
        // Pitch, yaw and position as the vehicle sees fit; the altitude above sea level.
        return {longStep(MavCmd::NAV_TAKEOFF,
                         {0, 0, 0, kNaN, kNaN, kNaN, static_cast<float>(homeAltitude() + altitude)})};
    }
    if (!ardupilot()) {
        needsKnownAutopilot();
    }
    // ArduPilot takes the altitude above home, so 10 m stays 10. Airframes classed as other are
    // treated like multirotors and get GUIDED first; the remaining ones get the takeoff alone.
    const CommandStep step = longStep(MavCmd::NAV_TAKEOFF, {0, 0, 0, 0, 0, 0, static_cast<float>(altitude)});
    // ArduCopter takes off only in GUIDED.
    return airframe() == Airframe::multirotor || airframe() == Airframe::other ? inMode("GUIDED", step)
                                                                                : std::vector<CommandStep>{step};
}

std::vector<CommandStep> Mapper::land() const {
    if (px4()) {
        return {longStep(MavCmd::NAV_LAND, {0, 0, 0, kNaN, kNaN, kNaN, kNaN})};  // where it is
    }
    if (!ardupilot()) {
        needsKnownAutopilot();
    }
    switch (airframe()) {
        case Airframe::fixedWing:
        case Airframe::vtol:
            // vtol() is asked again because a vehicle typed as fixed wing may report a VTOL state.
            // It then lands with QLAND, and only a plane without one uses AUTOLAND.
            return {modeStep(vtol() ? "QLAND" : "AUTOLAND")};
        case Airframe::rover:
        case Airframe::boat:
            return {modeStep("HOLD")};
        case Airframe::submarine:
            return {modeStep("SURFACE")};
        default:
            return {modeStep("LAND")};
    }
}

std::vector<CommandStep> Mapper::pause() const {
    if (px4()) {
        return {modeStep("HOLD")};
    }
    if (!ardupilot()) {
        needsKnownAutopilot();
    }
    // A mode change: pausing the mission alone would stay in AUTO.
    switch (airframe()) {
        case Airframe::fixedWing:
        case Airframe::vtol:
            // Here the current state decides, not the type: only a VTOL flying as a multicopter
            // gets QLOITER. In forward flight, or with no state reported, it gets LOITER.
            return {modeStep(_vehicle.vtolState == mav::MavVtolState::MC ? "QLOITER" : "LOITER")};
        case Airframe::rover:
        case Airframe::boat:
            return {modeStep("HOLD")};
        case Airframe::submarine:
            return {modeStep("POSHOLD")};
        default:
            return {modeStep("LOITER")};
    }
}

std::vector<CommandStep> Mapper::reposition(double latitude, double longitude, double relativeAltitude) const {
    if (!_modes) {
        needsKnownAutopilot();
    }
    CommandStep step;
    step.command = MavCmd::DO_REPOSITION;
    // COMMAND_INT carries the position as integers. As a float, a latitude near 47 degrees would
    // move in steps of about 0.4 m.
    step.useInt = true;
    // Default speed, switch to the autopilot's guided mode, keep the heading.
    step.param = {-1, static_cast<float>(mav::MavDoRepositionFlags::CHANGE_MODE), 0, kNaN};
    step.x = degreesE7(latitude);
    step.y = degreesE7(longitude);
    // Frame and altitude must be chosen together. For 30 m above a home at 488 m, PX4 gets 518 in
    // the global frame and ArduPilot gets 30 in the relative one.
    if (px4()) {
        step.frame = mav::MavFrame::GLOBAL_INT;
        step.z = static_cast<float>(homeAltitude() + relativeAltitude);
    } else {
        step.frame = mav::MavFrame::GLOBAL_RELATIVE_ALT_INT;
        step.z = static_cast<float>(relativeAltitude);
    }
    return {step};
}

std::vector<CommandStep> Mapper::changeSpeed() const {
    const double speed = finiteParam(_command.param1, "speed");
    if (speed <= 0) {
        invalid("changeSpeed needs a speed above 0 m/s, got " + number(speed));
    }
    // Multicopters (and rovers, boats, subs) change their ground speed, fixed wings their airspeed.
    const bool fixedWing = airframe() == Airframe::fixedWing ||
                           (airframe() == Airframe::vtol && _vehicle.vtolState != mav::MavVtolState::MC);
    // A VTOL whose state is unknown counts as a fixed wing here, so it gets an airspeed; only the
    // multicopter state selects ground speed.
    const float type = fixedWing ? mav::SpeedType::AIRSPEED : mav::SpeedType::GROUNDSPEED;
    return {longStep(MavCmd::DO_CHANGE_SPEED, {type, static_cast<float>(speed), -1})};
}

}  // namespace

std::string VehicleFacts::name() const { return describeVehicle(VehicleKey{link, system}); }

std::vector<CommandStep> mapCommand(const KestrixCommand& command, const VehicleFacts& vehicle) {
    return Mapper(command, vehicle).steps();
}

// A PX4 custom mode packs two numbers that the command wants apart: 50593792 (0x03040000) holds
// main mode 4 and sub mode 3, which go into param2 and param3. Other autopilots take the whole
// number in param2.
CommandStep setModeStep(bool px4, std::uint32_t customMode) {
    CommandStep step;
    step.command = MavCmd::DO_SET_MODE;
    step.param[0] = mav::MavModeFlag::CUSTOM_MODE_ENABLED;
    if (px4) {
        step.param[1] = mav::px4_main_mode(customMode);
        step.param[2] = mav::px4_sub_mode(customMode);
    } else {
        step.param[1] = static_cast<float>(customMode);
    }
    return step;
}

// The type is the index into the table, so the names must keep the order of the command type
// values. A type past the end gets the fallback text instead of reading outside the table.
const char* commandTypeName(std::uint32_t type) {
    static constexpr const char* kNames[] = {
        "arm",         "disarm",       "takeoff",         "land",         "rtl",
        "pause",       "resume",       "changeAltitude",  "goTo",         "orbit",
        "startMission", "changeSpeed", "actuatorTest",    "sensorFactoryReset", "reboot",
        "paramResetDefaults", "autotune", "rcCalibration",
    };
    return type < std::size(kNames) ? kNames[type] : "unknown command";
}

}  // namespace vantrel
