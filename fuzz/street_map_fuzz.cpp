// The offline street map's readers on arbitrary bytes: the input as a PMTiles archive (header,
// directories, tiles) and every tile it yields, and the input itself, as a vector tile. Damage
// must come back as the readers' own errors, never as a crash, a read out of bounds or a hang.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "maps/mvt_tile.h"
#include "maps/pmtiles_reader.h"

namespace {

void decodeQuietly(std::string_view bytes) {
  try {
    const kestrix::MvtTile tile = kestrix::decodeMvtTile(bytes);
    for (const auto& layer : tile.layers)
      for (const auto& feature : layer.features) (void)layer.property(feature, "name");
  } catch (const kestrix::MvtFormatError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrix;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  decodeQuietly(bytes);
  try {
    const PmTilesReader reader(std::make_shared<PmTilesMemorySource>(bytes));
    // The first tiles of the lower zooms, and a few deep ones through the leaves.
    for (std::uint64_t id = 0; id < 24; ++id) {
      try {
        if (const auto tile = reader.tileById(id)) decodeQuietly(*tile);
      } catch (const PmTilesFormatError&) {
      }
    }
    for (const auto& [z, x, y] : {std::tuple{14, 13722, 7013}, std::tuple{31, 1, 2}, std::tuple{7, 107, 54}}) {
      try {
        if (const auto tile = reader.tile(z, x, y)) decodeQuietly(*tile);
      } catch (const PmTilesFormatError&) {
      }
    }
  } catch (const PmTilesFormatError&) {
  }
  return 0;
}
