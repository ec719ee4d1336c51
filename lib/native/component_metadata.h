#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "kestrix_core.h"
#include "native/vehicle_id.h"

namespace kestrix {

// A vehicle's answer to a component-metadata request: where its general metadata file lies
// and that file's CRC; status 0 on success.
struct ComponentMetadata {
    VehicleId vehicle;
    std::int32_t status = 0;
    std::uint32_t crc = 0;
    QString uri;

    bool operator==(const ComponentMetadata&) const = default;

    static ComponentMetadata fromNative(const KestrixComponentMetadata& record);

    // The vehicle file an "mftp://" URI names: an optional component part in square brackets
    // and the leading slashes dropped, one slash put in front. None for other URIs, an unclosed
    // bracket or no path.
    static std::optional<QString> ftpPathOf(const QString& uri);
};

}  // namespace kestrix
