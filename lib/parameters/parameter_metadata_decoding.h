#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include <nlohmann/json_fwd.hpp>

#include "parameters/parameter_metadata.h"

namespace kestrix {

// A file that decodes but is not what it should be; the message names the fault.
class MetadataFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Where a metadata file lies.
struct ComponentMetadataLocation {
    QString uri;
    std::optional<QString> uriFallback;
    std::optional<std::int64_t> fileCrc;

    bool operator==(const ComponentMetadataLocation&) const = default;
};

// Longer than 5 bytes and starting with the XZ magic.
bool isXz(const QByteArray& bytes);

// Decompresses XZ, then parses the JSON (UTF-8, strictly). Throws on any fault.
nlohmann::json decodeMetadataJson(const QByteArray& bytes);

// The location of the parameter descriptions in a general metadata file, or none. Throws
// MetadataFormatError when it is not an object or has no "metadataTypes" array.
std::optional<ComponentMetadataLocation> parameterMetadataLocation(const nlohmann::json& json);

// A description file from the vehicle (plain or XZ), source vehicle.
ParameterMetadata decodeVehicleParameterMetadata(const QByteArray& bytes);
// A description asset (gzip), source bundled.
ParameterMetadata decodeParameterMetadata(const QByteArray& bytes);

// The disk cache's name for a file: "px4_<crc hex>_<last part of the URI, made safe>"; none
// without a CRC or with CRC 0.
std::optional<QString> parameterMetadataCacheKey(const ComponentMetadataLocation& location);

// PX4's CRC-32: the reflected polynomial 0xEDB88320 with initial value 0 and no final
// inversion (so not zlib's value). PX4 reports it in COMPONENT_METADATA over the decompressed
// general metadata JSON, and in every "fileCrc" and its FTP CalcFileCRC32 over a file as stored.
std::uint32_t px4Crc32(const QByteArray& bytes);

// What a reported CRC covers.
enum class CrcCovers {
    storedBytes,     // the file as the vehicle stores it (compressed or not)
    decompressedText // the file after XZ decompression (the general metadata's CRC)
};

// Whether `bytes` carry `crc` over what it covers; false when they do not decompress.
bool matchesCrc(const QByteArray& bytes, std::uint32_t crc, CrcCovers covers);

}  // namespace kestrix
