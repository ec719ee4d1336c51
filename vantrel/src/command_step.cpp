/*
 * Copies a CommandStep into one of the two MAVLink command messages and adds the address. Neither
 * method looks at useInt, so the caller must pick the form that fits.
 */
#include "command_step.h"

namespace vantrel {

namespace mav = kestrix::mavlink;

mav::CommandLong CommandStep::toLong(std::uint8_t system, std::uint8_t component, std::uint8_t confirmation) const {
    mav::CommandLong m;
    m.target_system = system;
    m.target_component = component;
    m.command = command;
    m.confirmation = confirmation;
    m.param1 = param[0];
    m.param2 = param[1];
    m.param3 = param[2];
    m.param4 = param[3];
    m.param5 = param[4];
    m.param6 = param[5];
    m.param7 = param[6];
    return m;
}

// The position travels in x, y and z, so param[4] to param[6] are not sent in this form.
mav::CommandInt CommandStep::toInt(std::uint8_t system, std::uint8_t component) const {
    mav::CommandInt m;
    m.target_system = system;
    m.target_component = component;
    m.command = command;
    m.frame = frame;
    m.param1 = param[0];
    m.param2 = param[1];
    m.param3 = param[2];
    m.param4 = param[3];
    m.x = x;
    m.y = y;
    m.z = z;
    return m;
}

}  // namespace vantrel
