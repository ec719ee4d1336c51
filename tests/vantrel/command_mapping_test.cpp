// Every command type as the MAVLink commands it becomes, per autopilot and airframe, and the
// refusals of parameters and vehicles that cannot take it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "command_mapping.h"
#include "core_error.h"
#include "engine_support.h"
#include "mavlink/px4_modes.h"

namespace vantrel::test {
namespace {

// The value initialization zeroes every field not set here, so a mapping that looks at a parameter
// it has no use for sees 0 unless the test passes something else.
KestrixCommand command(std::uint32_t type, double p1 = 0, double p2 = 0, double p3 = 0) {
    KestrixCommand c{};
    c.request_id = 1;
    c.command = type;
    c.param1 = p1;
    c.param2 = p2;
    c.param3 = p3;
    return c;
}

// The numbers behind the expected values below: home at 50 m turns 30 m above home into 80 m above
// sea level, and 24.5 and 121.25 degrees become 245000000 and 1212500000 in units of 1e-7 degrees.
VehicleFacts px4Quad() {
    VehicleFacts v;
    v.link = 0;
    v.system = 1;
    v.mavAutopilot = mav::MavAutopilot::PX4;
    v.mavType = mav::MavType::QUADROTOR;
    v.customMode = mav::px4_custom_mode(mav::Px4MainMode::AUTO, mav::Px4AutoSubMode::LOITER);
    v.latitude = 24.5;
    v.longitude = 121.25;
    v.homeAltitude = 50;
    return v;
}

VehicleFacts ardupilot(std::uint8_t type, std::uint32_t customMode = 0) {
    VehicleFacts v = px4Quad();
    v.mavAutopilot = mav::MavAutopilot::ARDUPILOTMEGA;
    v.mavType = type;
    v.customMode = customMode;
    return v;
}

// The custom mode a DO_SET_MODE step asks for.
std::uint32_t modeOf(const CommandStep& step, bool px4) {
    // param counts from 0, so param[1] is the MAVLink param2. PX4 has its main mode there and its
    // sub mode in param[2], packed again here for comparison; ArduPilot has the whole number in
    // param[1]. EXPECT_EQ, because ASSERT_EQ cannot be used in a function that returns a value.
    EXPECT_EQ(step.command, mav::MavCmd::DO_SET_MODE);
    EXPECT_EQ(step.param[0], 1.0f);  // custom mode enabled
    return px4 ? mav::px4_custom_mode(static_cast<std::uint8_t>(step.param[1]), static_cast<std::uint8_t>(step.param[2]))
               : static_cast<std::uint32_t>(step.param[1]);
}

TEST(CommandMapping, ArmAndDisarmIgnoreTheApplicationsZeros) {
    for (const auto& vehicle : {px4Quad(), ardupilot(mav::MavType::QUADROTOR)}) {
        const auto arm = mapCommand(command(KESTRIX_COMMAND_ARM), vehicle);
        ASSERT_EQ(arm.size(), 1u);
        EXPECT_EQ(arm[0].command, mav::MavCmd::COMPONENT_ARM_DISARM);
        EXPECT_EQ(arm[0].param[0], 1.0f);
        EXPECT_FALSE(arm[0].useInt);
        // Nonzero parameters that a disarm has no use for: the 24 must not end up in param[0],
        // which has to be 0.
        const auto disarm = mapCommand(command(KESTRIX_COMMAND_DISARM, 24, 121, 30), vehicle);
        ASSERT_EQ(disarm.size(), 1u);
        EXPECT_EQ(disarm[0].param[0], 0.0f);
    }
}

TEST(CommandMapping, TakeoffAltitudeIsAboveHomeAndPx4GetsItAboveSeaLevel) {
    const auto px4 = mapCommand(command(KESTRIX_COMMAND_TAKEOFF, 30), px4Quad());
    ASSERT_EQ(px4.size(), 1u);
    EXPECT_EQ(px4[0].command, mav::MavCmd::NAV_TAKEOFF);
    EXPECT_EQ(px4[0].param[6], 80.0f);
    EXPECT_TRUE(std::isnan(px4[0].param[4]) && std::isnan(px4[0].param[5]));  // where it stands

    // ArduCopter takes off only in GUIDED: the mode change goes first unless it is there already.
    const auto copter = mapCommand(command(KESTRIX_COMMAND_TAKEOFF, 30), ardupilot(mav::MavType::QUADROTOR, 0));
    ASSERT_EQ(copter.size(), 2u);
    EXPECT_EQ(modeOf(copter[0], false), mav::CopterMode::GUIDED);
    EXPECT_EQ(copter[1].command, mav::MavCmd::NAV_TAKEOFF);
    EXPECT_EQ(copter[1].param[6], 30.0f);
    // Mode 4 is GUIDED for a copter, so the mode step drops out and only the takeoff is left.
    EXPECT_EQ(mapCommand(command(KESTRIX_COMMAND_TAKEOFF, 30), ardupilot(mav::MavType::QUADROTOR, 4)).size(), 1u);

    // A plane gets no mode step although its mode is 0 here, and the altitude stays relative to
    // home: 60 m in, 60 m out.
    const auto plane = mapCommand(command(KESTRIX_COMMAND_TAKEOFF, 60), ardupilot(mav::MavType::FIXED_WING));
    ASSERT_EQ(plane.size(), 1u);
    EXPECT_EQ(plane[0].param[6], 60.0f);
}

TEST(CommandMapping, ModeChangesPerAutopilotAndAirframe) {
    struct Case {
        const char* what;
        std::uint32_t type;
        VehicleFacts vehicle;
        std::uint32_t mode;
    };
    // Same airframe in two flight states: vtolState decides whether a pause becomes QLOITER or
    // LOITER, while land gives QLAND even in forward flight, unlike the AUTOLAND of a plain fixed
    // wing.
    VehicleFacts quadPlaneHovering = ardupilot(mav::MavType::VTOL_TILTROTOR);
    quadPlaneHovering.vtolState = mav::MavVtolState::MC;
    VehicleFacts quadPlaneFlying = ardupilot(mav::MavType::VTOL_TILTROTOR);
    quadPlaneFlying.vtolState = mav::MavVtolState::FW;
    // Each row expects exactly one DO_SET_MODE step. PX4 has no land row because its land is a
    // command of its own, covered by SingleCommands.
    const Case cases[] = {
        {"PX4 pause", KESTRIX_COMMAND_PAUSE, px4Quad(), mav::px4_custom_mode(4, 3)},
        {"PX4 resume", KESTRIX_COMMAND_RESUME, px4Quad(), mav::px4_custom_mode(4, 4)},
        {"copter land", KESTRIX_COMMAND_LAND, ardupilot(mav::MavType::QUADROTOR), mav::CopterMode::LAND},
        {"copter pause", KESTRIX_COMMAND_PAUSE, ardupilot(mav::MavType::QUADROTOR), mav::CopterMode::LOITER},
        {"copter resume", KESTRIX_COMMAND_RESUME, ardupilot(mav::MavType::HEXAROTOR), mav::CopterMode::AUTO},
        {"plane land", KESTRIX_COMMAND_LAND, ardupilot(mav::MavType::FIXED_WING), mav::PlaneMode::AUTOLAND},
        {"plane pause", KESTRIX_COMMAND_PAUSE, ardupilot(mav::MavType::FIXED_WING), mav::PlaneMode::LOITER},
        {"quadplane land", KESTRIX_COMMAND_LAND, quadPlaneFlying, mav::PlaneMode::QLAND},
        {"quadplane pause hovering", KESTRIX_COMMAND_PAUSE, quadPlaneHovering, mav::PlaneMode::QLOITER},
        {"quadplane pause flying", KESTRIX_COMMAND_PAUSE, quadPlaneFlying, mav::PlaneMode::LOITER},
        {"rover land", KESTRIX_COMMAND_LAND, ardupilot(mav::MavType::GROUND_ROVER), mav::RoverMode::HOLD},
        {"boat pause", KESTRIX_COMMAND_PAUSE, ardupilot(mav::MavType::SURFACE_BOAT), mav::RoverMode::HOLD},
        {"sub land", KESTRIX_COMMAND_LAND, ardupilot(mav::MavType::SUBMARINE), mav::SubMode::SURFACE},
        {"sub pause", KESTRIX_COMMAND_PAUSE, ardupilot(mav::MavType::SUBMARINE), mav::SubMode::POSHOLD},
        {"rover resume", KESTRIX_COMMAND_RESUME, ardupilot(mav::MavType::GROUND_ROVER), mav::RoverMode::AUTO},
    };
    for (const Case& c : cases) {
        const auto steps = mapCommand(command(c.type), c.vehicle);
        ASSERT_EQ(steps.size(), 1u) << c.what;
        EXPECT_EQ(modeOf(steps[0], c.vehicle.mavAutopilot == mav::MavAutopilot::PX4), c.mode) << c.what;
    }
}

TEST(CommandMapping, SingleCommands) {
    struct Case {
        const char* what;
        KestrixCommand request;
        VehicleFacts vehicle;
        std::uint16_t mavCommand;
        // A NAN here asks for NaN in the step. Only the first four parameters are compared, so
        // this table does not check the later ones, which hold position and altitude.
        std::array<float, 4> params;
    };
    // The return row passes 24, 121, 10 and expects zeros, so stray parameters have to vanish. For
    // speed, the value moves from param1 to param2 and param1 takes the kind: 1 for the copter's
    // ground speed, 0 for the plane's airspeed. An RC calibration start moves its 1 to param4.
    const Case cases[] = {
        {"PX4 land where it is", command(KESTRIX_COMMAND_LAND), px4Quad(), mav::MavCmd::NAV_LAND, {0, 0, 0, NAN}},
        {"return", command(KESTRIX_COMMAND_RTL, 24, 121, 10), ardupilot(mav::MavType::QUADROTOR),
         mav::MavCmd::NAV_RETURN_TO_LAUNCH, {0, 0, 0, 0}},
        {"PX4 mission start", command(KESTRIX_COMMAND_START_MISSION), px4Quad(), mav::MavCmd::MISSION_START, {0, 0, 0, 0}},
        {"copter ground speed", command(KESTRIX_COMMAND_CHANGE_SPEED, 7.5), ardupilot(mav::MavType::QUADROTOR),
         mav::MavCmd::DO_CHANGE_SPEED, {1, 7.5f, -1, 0}},
        {"plane airspeed", command(KESTRIX_COMMAND_CHANGE_SPEED, 20), ardupilot(mav::MavType::FIXED_WING),
         mav::MavCmd::DO_CHANGE_SPEED, {0, 20, -1, 0}},
        {"sensor reset", command(KESTRIX_COMMAND_SENSOR_FACTORY_RESET), px4Quad(), mav::MavCmd::PREFLIGHT_STORAGE,
         {3, -1, 0, 0}},
        {"parameter reset", command(KESTRIX_COMMAND_PARAM_RESET_DEFAULTS), px4Quad(), mav::MavCmd::PREFLIGHT_STORAGE,
         {2, -1, 0, 0}},
        {"reboot", command(KESTRIX_COMMAND_REBOOT), ardupilot(mav::MavType::QUADROTOR),
         mav::MavCmd::PREFLIGHT_REBOOT_SHUTDOWN, {1, 0, 0, 0}},
        {"RC calibration start", command(KESTRIX_COMMAND_RC_CALIBRATION, 1), ardupilot(mav::MavType::QUADROTOR),
         mav::MavCmd::PREFLIGHT_CALIBRATION, {0, 0, 0, 1}},
        {"RC calibration end", command(KESTRIX_COMMAND_RC_CALIBRATION, 0), ardupilot(mav::MavType::QUADROTOR),
         mav::MavCmd::PREFLIGHT_CALIBRATION, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const auto steps = mapCommand(c.request, c.vehicle);
        ASSERT_EQ(steps.size(), 1u) << c.what;
        EXPECT_EQ(steps[0].command, c.mavCommand) << c.what;
        for (int i = 0; i < 4; ++i) {
            // NaN equals nothing, itself included, so EXPECT_EQ would fail on a correct step.
            if (std::isnan(c.params[i])) {
                EXPECT_TRUE(std::isnan(steps[0].param[i])) << c.what << " param" << i + 1;
            } else {
                EXPECT_EQ(steps[0].param[i], c.params[i]) << c.what << " param" << i + 1;
            }
        }
    }
    // ArduPilot starts a mission from AUTO.
    const auto start = mapCommand(command(KESTRIX_COMMAND_START_MISSION), ardupilot(mav::MavType::QUADROTOR, 0));
    // Two steps against the one of the PX4 row above, and their order matters: the mode change has
    // to come before MISSION_START.
    ASSERT_EQ(start.size(), 2u);
    EXPECT_EQ(modeOf(start[0], false), mav::CopterMode::AUTO);
    EXPECT_EQ(start[1].command, mav::MavCmd::MISSION_START);
}

TEST(CommandMapping, GoToAndChangeAltitudeRepositionInTheAutopilotsAltitudeFrame) {
    const auto px4 = mapCommand(command(KESTRIX_COMMAND_GO_TO, 24.1, 120.6, 50), px4Quad());
    ASSERT_EQ(px4.size(), 1u);
    EXPECT_EQ(px4[0].command, mav::MavCmd::DO_REPOSITION);
    EXPECT_TRUE(px4[0].useInt);
    EXPECT_EQ(px4[0].frame, mav::MavFrame::GLOBAL_INT);
    // 24.1 * 1e7 = 241000000, compared exactly; one unit is about a centimetre on the ground, and
    // a result truncated to 240999999 would fail.
    EXPECT_EQ(px4[0].x, 241000000);
    EXPECT_EQ(px4[0].y, 1206000000);
    EXPECT_EQ(px4[0].z, 100.0f);  // 50 m above a home at 50 m
    EXPECT_EQ(px4[0].param[1], float(mav::MavDoRepositionFlags::CHANGE_MODE));

    const auto copter = mapCommand(command(KESTRIX_COMMAND_GO_TO, 24.1, 120.6, 50), ardupilot(mav::MavType::QUADROTOR));
    ASSERT_EQ(copter.size(), 1u);
    // For ArduPilot the frame itself says that z counts from home, so 50 stays 50. Adding the home
    // altitude as for PX4 would ask for 50 m too much.
    EXPECT_EQ(copter[0].frame, mav::MavFrame::GLOBAL_RELATIVE_ALT_INT);
    EXPECT_EQ(copter[0].z, 50.0f);

    // Here param1 is the altitude, not a latitude: the target takes its coordinates from the
    // vehicle's facts, 24.5 and 121.25 degrees, and only the height is new.
    const auto climb = mapCommand(command(KESTRIX_COMMAND_CHANGE_ALTITUDE, 80), ardupilot(mav::MavType::QUADROTOR));
    ASSERT_EQ(climb.size(), 1u);
    EXPECT_EQ(climb[0].x, 245000000);  // where it is
    EXPECT_EQ(climb[0].y, 1212500000);
    EXPECT_EQ(climb[0].z, 80.0f);
}

TEST(CommandMapping, Refusals) {
    // noHome is a PX4 because there the home altitude is needed to turn a height above home into
    // one above sea level. noPosition keeps its home altitude, so its refusal can only come from
    // the missing coordinates.
    VehicleFacts noHome = px4Quad();
    noHome.homeAltitude.reset();
    VehicleFacts noPosition = ardupilot(mav::MavType::QUADROTOR);
    noPosition.latitude.reset();
    noPosition.longitude.reset();
    VehicleFacts generic = px4Quad();
    generic.mavAutopilot = mav::MavAutopilot::GENERIC;
    struct Case {
        const char* what;
        KestrixCommand request;
        VehicleFacts vehicle;
        std::int32_t status;
        // The whole message is compared, so a change to its wording or to how a number is printed,
        // such as "got 0" for 0.0, has to be made here too.
        std::string text;
    };
    // Height and speed must be above 0, so 0 itself is refused, and NaN gets a text of its own.
    // Latitude 91 fails although longitude 121 is in range, and the message names both. Actuator
    // test and autotune are invalid arguments rather than unsupported, because they have calls of
    // their own.
    const Case cases[] = {
        {"takeoff without home", command(KESTRIX_COMMAND_TAKEOFF, 30), noHome, KESTRIX_ERR_INVALID_STATE,
         "the home position of vehicle 1 on link 0 is not known yet; PX4 takes altitudes above sea level"},
        {"change altitude without a position", command(KESTRIX_COMMAND_CHANGE_ALTITUDE, 30), noPosition,
         KESTRIX_ERR_INVALID_STATE, "the position of vehicle 1 on link 0 is not known yet"},
        {"takeoff to 0 m", command(KESTRIX_COMMAND_TAKEOFF, 0), px4Quad(), KESTRIX_ERR_INVALID_ARGUMENT,
         "takeoff needs an altitude above home greater than 0 m, got 0"},
        {"takeoff to NaN", command(KESTRIX_COMMAND_TAKEOFF, NAN), px4Quad(), KESTRIX_ERR_INVALID_ARGUMENT,
         "takeoff needs a finite altitude, got nan"},
        {"go to latitude 91", command(KESTRIX_COMMAND_GO_TO, 91, 121, 30), px4Quad(), KESTRIX_ERR_INVALID_ARGUMENT,
         "goTo needs a latitude in -90..90 and a longitude in -180..180, got 91, 121"},
        {"speed 0", command(KESTRIX_COMMAND_CHANGE_SPEED, 0), px4Quad(), KESTRIX_ERR_INVALID_ARGUMENT,
         "changeSpeed needs a speed above 0 m/s, got 0"},
        {"RC calibration 2", command(KESTRIX_COMMAND_RC_CALIBRATION, 2), px4Quad(), KESTRIX_ERR_INVALID_ARGUMENT,
         "rcCalibration needs param1 1 (start) or 0 (end), got 2"},
        {"orbit", command(KESTRIX_COMMAND_ORBIT), px4Quad(), KESTRIX_ERR_UNSUPPORTED, "orbit commands are not supported"},
        {"actuator test", command(KESTRIX_COMMAND_ACTUATOR_TEST), px4Quad(), KESTRIX_ERR_INVALID_ARGUMENT,
         "actuator tests are sent with kestrix_actuator_test"},
        {"autotune", command(KESTRIX_COMMAND_AUTOTUNE), px4Quad(), KESTRIX_ERR_INVALID_ARGUMENT,
         "autotune is requested with kestrix_autotune_request"},
        {"pause of an unknown autopilot", command(KESTRIX_COMMAND_PAUSE), generic, KESTRIX_ERR_UNSUPPORTED,
         "pause needs a PX4 or ArduPilot autopilot; vehicle 1 on link 0 reports autopilot 0"},
    };
    for (const Case& c : cases) {
        try {
            // The result is dropped, since a refusal shows as a thrown CoreError. Getting past
            // this call fails the row and the loop goes on; an exception of another type would
            // leave the loop.
            mapCommand(c.request, c.vehicle);
            ADD_FAILURE() << c.what << " was not refused";
        } catch (const CoreError& e) {
            EXPECT_EQ(e.status(), c.status) << c.what;
            EXPECT_EQ(std::string(e.what()), c.text) << c.what;
        }
    }
    // What needs no autopilot of a known kind still goes out.
    EXPECT_EQ(mapCommand(command(KESTRIX_COMMAND_ARM), generic).size(), 1u);
    EXPECT_EQ(mapCommand(command(KESTRIX_COMMAND_RTL), generic).size(), 1u);
}

}  // namespace
}  // namespace vantrel::test
