#pragma once

// Decoding of Mapbox Vector Tiles (protocol buffers, read with protozero). Free of Qt so that the
// fuzz target can build it alone. Damaged input raises MvtFormatError; counts are capped so a
// hostile tile cannot make the decoder allocate without bound.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrix {

class MvtFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class MvtGeometryType : std::uint8_t { unknown = 0, point = 1, lineString = 2, polygon = 3 };

struct MvtPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

using MvtValue = std::variant<std::monostate, std::string, double, std::int64_t, bool>;

struct MvtFeature {
    MvtGeometryType type = MvtGeometryType::unknown;
    // Points: one part per point group; lines: one part per line; polygons: one part per ring.
    std::vector<std::vector<MvtPoint>> parts;
    // Index pairs into the layer's keys and values.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> tags;
};

struct MvtLayer {
    std::string name;
    std::uint32_t extent = 4096;
    std::vector<std::string> keys;
    std::vector<MvtValue> values;
    std::vector<MvtFeature> features;

    // The feature's value under `key`, or monostate.
    const MvtValue& property(const MvtFeature& feature, std::string_view key) const;
};

struct MvtTile {
    static constexpr std::size_t kMaxPoints = 2'000'000;
    static constexpr std::size_t kMaxFeatures = 200'000;
    std::vector<MvtLayer> layers;
};

MvtTile decodeMvtTile(std::string_view bytes);

}  // namespace kestrix
