// Parameter descriptions on arbitrary bytes, as they come from the vehicle (component metadata,
// plain or XZ), from a server or the shipped asset, and the translation table (gzip). Damage
// must come back as the readers' own errors, never as a crash, an undefined read or a stack
// overflow.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/decompression.h"
#include "parameters/parameter_metadata.h"
#include "parameters/parameter_metadata_decoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrix;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // Every reader reports damage as a std::exception of its own (format, JSON, decompression).
  try {
    if (const auto location = parameterMetadataLocation(decodeMetadataJson(bytes)))
      (void)parameterMetadataCacheKey(*location);
  } catch (const std::exception&) {
  }
  ParameterTranslations table;
  try {
    table = decodeParameterTranslations(gzip(bytes));
  } catch (const std::exception&) {
  }
  try {
    (void)decodeParameterTranslations(bytes);
  } catch (const std::exception&) {
  }
  // As sent by the vehicle (plain or XZ), and as the shipped asset (gzip).
  try {
    (void)decodeVehicleParameterMetadata(bytes).translated(table);
  } catch (const std::exception&) {
  }
  try {
    (void)decodeParameterMetadata(gzip(bytes)).translated(table);
  } catch (const std::exception&) {
  }
  return 0;
}
