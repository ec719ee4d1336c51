#pragma once

#include <cstdint>
#include <vector>

#include "simvehicle/param_table.h"

namespace kestrix::sim {

// PX4's parameter description JSON (compressed, it is parameters.json.xz): a default for every
// parameter of the table and the texts, units, limits and choices of a few that a ground
// station shows often.
std::vector<std::uint8_t> px4_parameter_metadata(const ParamTable& params);

// ArduPilot's packed parameter list with defaults ("@PARAM/param.pck?withdefaults=1"): names
// sharing their prefix with the previous one, each value with the table's value as its default.
std::vector<std::uint8_t> ardupilot_param_pack(const ParamTable& params);

}  // namespace kestrix::sim
