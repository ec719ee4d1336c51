#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "simvehicle/vehicle_config.h"

namespace kestrix::sim {

struct Param {
  std::string name;   // at most 16 characters
  std::uint8_t type;  // MAV_PARAM_TYPE
  double value;
};

// The vehicle's parameters in a fixed order (their indexes on the wire).
class ParamTable {
 public:
  // Reads QGroundControl's .params text: "sysid compid NAME VALUE TYPE" per line, tab or space
  // separated, '#' starts a comment. The error names the origin and line.
  static std::expected<ParamTable, std::string> parse(std::string_view text, std::string_view origin);
  static std::expected<ParamTable, std::string> load_file(const std::string& path);
  // The built-in table of a realistic vehicle of that autopilot.
  static ParamTable defaults(Autopilot autopilot);

  std::size_t size() const noexcept { return params_.size(); }
  const Param& at(std::size_t index) const { return params_.at(index); }
  std::optional<std::size_t> index_of(std::string_view name) const;
  const Param* find(std::string_view name) const;
  // Stores a value, rounded and clamped to an integer type's range; false for an unknown name.
  bool set(std::string_view name, double value);
  // The value of `name`, or `fallback` when the table lacks it.
  double get_or(std::string_view name, double fallback) const;

 private:
  std::vector<Param> params_;
  std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace kestrix::sim
