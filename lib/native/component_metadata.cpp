/*
 * Copies a metadata answer out of the core's record and works out which vehicle file its URI
 * names.
 */
#include "native/component_metadata.h"

#include "native/char_array.h"

namespace kestrix {

ComponentMetadata ComponentMetadata::fromNative(const KestrixComponentMetadata& record) {
    return ComponentMetadata{VehicleId::fromNative(record.vehicle), record.status, record.crc,
                             readCharArray(record.uri)};
}

std::optional<QString> ComponentMetadata::ftpPathOf(const QString& uri) {
    static const QString scheme = QStringLiteral("mftp://");
    if (!uri.startsWith(scheme)) {
        return std::nullopt;
    }
    QString rest = uri.mid(scheme.size());
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0) {
            return std::nullopt;
        }
        rest = rest.mid(close + 1);
    }
    qsizetype start = 0;
    while (start < rest.size() && rest[start] == QLatin1Char('/')) {
        ++start;
    }
    // Also true when nothing followed the scheme or the bracket, as both are then 0.
    if (start == rest.size()) {
        return std::nullopt;
    }
    return QLatin1Char('/') + rest.mid(start);
}

}  // namespace kestrix
