// The map-pack manifest on arbitrary bytes. Damage must come back as the reader's own error.
#include <QByteArray>
#include <QUrl>
#include <cstddef>
#include <cstdint>

#include "maps/map_pack_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrix;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  static const QUrl manifestUri(QStringLiteral("https://maps.example/packs/manifest.json"));
  try {
    (void)MapPackManifest::fromJson(bytes, manifestUri);
  } catch (const MapPackError&) {
  }
  return 0;
}
