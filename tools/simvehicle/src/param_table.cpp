/*
 * Stores parameters in the order of their file, with a map from each name to its position.
 * load_file() reads a whole file and hands it to parse(), which builds the table line by line or
 * returns an error text naming the origin. Both parse() and set() pass values through
 * fit_to_type(), so what is stored always suits the declared type. Positions do not change after
 * parsing, which lets callers use them as protocol indexes.
 */
#include "simvehicle/param_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "mavlink/enums.h"

namespace kestrix::sim {

namespace {

using mavlink::MavParamType;

bool valid_type(long type) { return type >= MavParamType::UINT8 && type <= MavParamType::REAL32; }

// Integer types keep whole numbers within their range.
double fit_to_type(double value, std::uint8_t type) {
  // Rounds first, with halves going away from zero, then limits: for UINT8, 2.5 becomes 3, 300
  // becomes 255 and -1 becomes 0. Callers reject NaN and infinity beforehand.
  auto clamp = [&](double lo, double hi) { return std::clamp(std::round(value), lo, hi); };
  switch (type) {
    case MavParamType::UINT8: return clamp(0, 255);
    case MavParamType::INT8: return clamp(-128, 127);
    case MavParamType::UINT16: return clamp(0, 65535);
    case MavParamType::INT16: return clamp(-32768, 32767);
    case MavParamType::UINT32: return clamp(0, 4294967295.0);
    case MavParamType::INT32: return clamp(-2147483648.0, 2147483647.0);
    // Narrowing to float keeps the precision a float field can carry: 0.1 is held as about
    // 0.1000000015.
    default: return static_cast<double>(static_cast<float>(value));
  }
}

// The fields are views into the line and live only as long as its text. Treating '\r' as a blank
// lets files with CRLF line ends parse too.
std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    // Blanks at the end of a line leave start at the end, and no empty field is added.
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// The whole text must be used up, so "12x" fails instead of giving 12.
template <class T>
bool parse_number(std::string_view text, T& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::expected<ParamTable, std::string> ParamTable::parse(std::string_view text, std::string_view origin) {
  ParamTable table;
  std::size_t line_no = 0;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    // On a last line without a newline, nl is npos and substr takes all that is left.
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    ++line_no;
    // The comment is cut before splitting, so a line with only a comment has no fields and is
    // skipped, though it still counts in line_no.
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const auto fields = split_fields(line);
    if (fields.empty()) continue;
    auto fail = [&](std::string_view why) {
      return std::unexpected(std::string(origin) + ":" + std::to_string(line_no) + ": " + std::string(why));
    };
    // The first two fields must be present, but their contents are not checked or kept.
    if (fields.size() != 5) return fail("expected 'sysid compid NAME VALUE TYPE'");
    const std::string_view name = fields[2];
    if (name.size() > 16) return fail("parameter name longer than 16 characters");
    double value = 0;
    long type = 0;
    // from_chars accepts "inf" and "nan", so the finite check is needed as well.
    if (!parse_number(fields[3], value) || !std::isfinite(value)) return fail("value is not a number");
    if (!parse_number(fields[4], type) || !valid_type(type)) return fail("type must be a MAV_PARAM_TYPE from 1 to 9");
    if (table.index_.contains(std::string(name))) return fail("parameter listed twice");
    // Must come before the push_back: the size at this point is the position the new entry will
    // get.
    table.index_.emplace(std::string(name), table.params_.size());
    const auto t = static_cast<std::uint8_t>(type);
    table.params_.push_back(Param{std::string(name), t, fit_to_type(value, t)});
  }
  // With at most 65535 entries the highest index is 65534, which keeps 65535 free to mean "no
  // index".
  if (table.params_.size() > 65535) return std::unexpected(std::string(origin) + ": more than 65535 parameters");
  return table;
}

std::expected<ParamTable, std::string> ParamTable::load_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("cannot open parameter file " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return parse(text.str(), path);
}

std::optional<std::size_t> ParamTable::index_of(std::string_view name) const {
  const auto it = index_.find(std::string(name));
  if (it == index_.end()) return std::nullopt;
  return it->second;
}

const Param* ParamTable::find(std::string_view name) const {
  const auto i = index_of(name);
  return i ? &params_[*i] : nullptr;
}

// An unknown name or a value that is not finite returns false and leaves the table as it was.
bool ParamTable::set(std::string_view name, double value) {
  const auto i = index_of(name);
  if (!i || !std::isfinite(value)) return false;
  params_[*i].value = fit_to_type(value, params_[*i].type);
  return true;
}

double ParamTable::get_or(std::string_view name, double fallback) const {
  const Param* p = find(name);
  return p ? p->value : fallback;
}

}  // namespace kestrix::sim
