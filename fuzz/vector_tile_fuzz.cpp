// Vector tiles on arbitrary bytes, decoded and read as the renderer reads them: every feature's
// properties and geometry. Damage must come back as the decoder's own error, never as a crash,
// an assertion or a read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "maps/mvt_tile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrix;
  try {
    const MvtTile tile = decodeMvtTile(std::string_view(reinterpret_cast<const char*>(data), size));
    std::size_t points = 0;
    for (const MvtLayer& layer : tile.layers) {
      for (const MvtFeature& feature : layer.features) {
        (void)layer.property(feature, "name");
        (void)layer.property(feature, "class");
        for (const auto& part : feature.parts) points += part.size();
      }
    }
    if (points > MvtTile::kMaxPoints * 2) __builtin_trap();
  } catch (const MvtFormatError&) {
  }
  return 0;
}
