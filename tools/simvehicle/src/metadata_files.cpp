/*
 * Builds two parameter descriptions in memory from the same ParamTable, one as JSON text and one
 * as a packed binary list. Both walk the table in index order and take each parameter's current
 * value as its default. The JSON side merges in the prepared fragments of kDescribed by exact
 * name, and the binary side writes its numbers through put_le. Nothing is cached, so a later
 * change to the table shows only in a new call.
 */
#include "metadata_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace kestrix::sim {

namespace {

// What the descriptions say beyond the default, as PX4 writes it.
const std::map<std::string, std::string> kDescribed = {
    {"MPC_XY_VEL_MAX",
     R"j("group":"Multicopter Position Control","shortDesc":"Maximum horizontal velocity","longDesc":"Absolute maximum for all velocity controlled modes.","units":"m/s","min":0,"max":20,"decimalPlaces":1,"increment":1)j"},
    {"MPC_Z_VEL_MAX_UP",
     R"j("group":"Multicopter Position Control","shortDesc":"Maximum ascent velocity","units":"m/s","min":0.5,"max":8,"decimalPlaces":1)j"},
    {"MPC_TKO_SPEED",
     R"j("group":"Multicopter Position Control","shortDesc":"Takeoff climb rate","units":"m/s","min":1,"max":5,"decimalPlaces":2)j"},
    {"MC_ROLLRATE_P",
     R"j("group":"Multicopter Rate Control","shortDesc":"Roll rate P gain","min":0.01,"max":0.5,"decimalPlaces":3,"increment":0.01)j"},
    {"MC_PITCHRATE_P",
     R"j("group":"Multicopter Rate Control","shortDesc":"Pitch rate P gain","min":0.01,"max":0.6,"decimalPlaces":3,"increment":0.01)j"},
    {"COM_RC_LOSS_T",
     R"j("group":"Commander","shortDesc":"Manual control loss timeout","units":"s","min":0,"max":35,"decimalPlaces":1)j"},
    {"COM_LOW_BAT_ACT",
     R"j("group":"Commander","shortDesc":"Battery failsafe mode","values":[{"value":0,"description":"Warning"},{"value":2,"description":"Land mode"},{"value":3,"description":"Return at critical level, land at emergency level"}])j"},
    {"NAV_RCL_ACT",
     R"j("group":"Commander","shortDesc":"Set RC loss failsafe mode","values":[{"value":0,"description":"Disabled"},{"value":1,"description":"Hold mode"},{"value":2,"description":"Return mode"},{"value":3,"description":"Land mode"},{"value":5,"description":"Terminate"},{"value":6,"description":"Disarm"}])j"},
    {"RTL_RETURN_ALT",
     R"j("group":"Return Mode","shortDesc":"Return mode return altitude","units":"m","min":0,"decimalPlaces":1,"increment":0.5)j"},
    {"BAT1_N_CELLS", R"j("group":"Battery Calibration","shortDesc":"Number of cells","min":1,"max":14,"rebootRequired":true)j"},
    {"MAV_SYS_ID", R"j("group":"MAVLink","shortDesc":"MAVLink system ID","min":1,"max":250,"rebootRequired":true)j"},
    {"SYS_AUTOSTART", R"j("group":"System","category":"System","shortDesc":"Auto-start script index","rebootRequired":true)j"},
    {"SDLOG_PROFILE",
     R"j("group":"SD Logging","shortDesc":"Logging topic profile (integer bitmask)","bitmask":[{"index":0,"description":"Default set (general log analysis)"},{"index":1,"description":"Estimator replay (EKF2)"},{"index":2,"description":"Thermal calibration"}])j"},
};

// %g drops trailing zeros, so 5.0 prints as 5, and nine significant digits are enough to tell
// neighbouring floats apart.
std::string number_text(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.9g", value);
  return buffer;
}

// Writes only the lowest width bytes, least significant first: 0x671c with width 2 becomes 1c 67.
// Higher bits are dropped, which is how a negative int8 such as -1 ends up as the single byte ff.
void put_le(std::vector<std::uint8_t>& out, std::uint32_t bits, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

}  // namespace

// The JSON is joined by hand and names go in unescaped, so they must contain no quote or
// backslash. An empty table still gives a valid document with an empty parameters array.
std::vector<std::uint8_t> px4_parameter_metadata(const ParamTable& params) {
  std::string json = R"({"version":1,"scope":"Firmware","parameters":[)";
  for (std::size_t i = 0; i < params.size(); ++i) {
    const Param& p = params.at(i);
    if (i > 0) json += ',';
    json += R"({"name":")" + p.name + R"(","type":")" + (p.type == 9 ? "Float" : "Int32") + R"(","default":)" +
            number_text(p.value);
    const auto described = kDescribed.find(p.name);
    if (described != kDescribed.end()) {
      // A fragment is a run of members without braces or a leading comma, so the comma is added
      // here and the closing brace below. It must bring its own group, as the fallback is skipped.
      json += ',' + described->second;
    } else {
      // The group falls back to the name up to its first underscore, so FOO_BAR lands in FOO.
      // Without an underscore find gives npos and the whole name is the group.
      json += R"(,"group":")" + p.name.substr(0, p.name.find('_')) + '"';
    }
    json += '}';
  }
  json += "]}";
  return std::vector<std::uint8_t>(json.begin(), json.end());
}

std::vector<std::uint8_t> ardupilot_param_pack(const ParamTable& params) {
  std::vector<std::uint8_t> out;
  put_le(out, 0x671c, 2);
  // The whole table is packed at once, so the same count fills both fields. Each holds 16 bits.
  put_le(out, static_cast<std::uint32_t>(params.size()), 2);
  put_le(out, static_cast<std::uint32_t>(params.size()), 2);
  std::string previous;
  for (std::size_t i = 0; i < params.size(); ++i) {
    const Param& p = params.at(i);
    // Types 1 to 3 are int8, int16 and int32, 4 is float; MAV_PARAM_TYPE 2, 4, 6 and 9.
    const int type = p.type == 2 ? 1 : p.type == 4 ? 2 : p.type == 6 ? 3 : 4;
    // Int32 and float both take four bytes. A table type other than 2, 4 or 6 has already been
    // mapped to float.
    const int width = type == 1 ? 1 : type == 2 ? 2 : 4;
    std::size_t common = 0;
    while (common < 15 && common < previous.size() && common < p.name.size() && previous[common] == p.name[common]) {
      ++common;
    }
    if (common == p.name.size()) --common;  // at least one new character
    const std::string added = p.name.substr(common);
    out.push_back(static_cast<std::uint8_t>(type));  // no separate default: it is the value
    // Two counts share this byte: common in the low four bits and the length of added, less one,
    // in the high four. With common 0, ten added characters give 0x90; sixteen are the most that
    // fit.
    out.push_back(static_cast<std::uint8_t>(common | ((added.size() - 1) << 4)));
    out.insert(out.end(), added.begin(), added.end());
    std::uint32_t bits = 0;
    if (type == 4) {
      const float value = static_cast<float>(p.value);
      // Copies the float's bit pattern rather than converting its value: 1.0 becomes 0x3f800000.
      std::memcpy(&bits, &value, sizeof bits);
    } else {
      // Rounds to the nearest integer, and the step through int32 keeps a negative value's two's
      // complement bits for put_le to cut to width.
      bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(p.value)));
    }
    put_le(out, bits, width);
  }
  return out;
}

}  // namespace kestrix::sim
