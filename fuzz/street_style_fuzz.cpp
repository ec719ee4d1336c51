// The street map's style on arbitrary bytes, and the styled layers' filters and numbers run on
// the features of a small vector tile. Damage must come back as the reader's own error or as
// layers skipped, never as a crash or an undefined read.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "maps/mvt_tile.h"
#include "maps/street_style.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrix;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    const auto style = parseOsmStreetTheme(bytes, [](const QString&) {});
    // One layer "transportation" with a line that has the property class = "primary".
    static const std::string tile(
        "\x1a\x3b\x78\x02\x0a\x0e\x74\x72\x61\x6e\x73\x70\x6f\x72\x74\x61\x74\x69\x6f\x6e\x12\x12\x12\x02"
        "\x00\x00\x18\x02\x22\x0a\x09\x14\x14\x12\xc8\x01\x00\x00\xc8\x01\x1a\x05\x63\x6c\x61\x73\x73\x22"
        "\x09\x0a\x07\x70\x72\x69\x6d\x61\x72\x79\x28\x80\x20",
        61);
    MvtTile decoded;
    try {
      decoded = decodeMvtTile(tile);
    } catch (const MvtFormatError&) {
    }
    for (const StyleLayer& layer : style->layers) {
      for (const double zoom : {0.0, 10.5, 14.0, 22.0}) {
        (void)layer.shownAt(zoom);
        (void)layer.opacity.at(zoom);
        (void)layer.width.at(zoom);
        (void)layer.textSize.at(zoom);
      }
      for (const MvtLayer& source : decoded.layers)
        for (const MvtFeature& feature : source.features) (void)layer.filter.matches(source, feature);
    }
  } catch (const StreetStyleError&) {
  }
  return 0;
}
