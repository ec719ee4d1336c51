#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kestrix {

// A malformed vehicle parameter pack; the message names the fault.
class ParamPackFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ParamPackEntry {
    QString name;
    // Present for every entry of a pack with defaults, absent for every entry of one without.
    std::optional<double> defaultValue;

    bool operator==(const ParamPackEntry&) const = default;
};

// The vehicle's packed parameter file ("@PARAM/param.pck"), decoded.
struct ParamPack {
    std::vector<ParamPackEntry> entries;
    // The magic announced defaults (0x671c).
    bool hasDefaults = false;

    // None without defaults; otherwise name to default in entry order (a repeated name keeps its
    // first place and takes the later default).
    std::optional<std::vector<std::pair<QString, double>>> defaults() const;
};

// Throws ParamPackFormatError.
ParamPack decodeParamPack(const QByteArray& bytes);

}  // namespace kestrix
