/*
 * Turns metadata bytes into parameter descriptions and works out the names and checksums that
 * caching relies on. Bytes are unpacked first (XZ only when the magic is there, gzip for bundled
 * assets), then checked for nesting depth, parsed and handed to parameterMetadataFromJson. For a
 * vehicle, parameterMetadataLocation picks the description file out of the general metadata, and
 * its result feeds parameterMetadataCacheKey. Faults are thrown, except in matchesCrc, where
 * failed decompression counts as a mismatch.
 */
#include "parameters/parameter_metadata_decoding.h"

#include <zlib.h>

#include <nlohmann/json.hpp>

#include "core/decompression.h"
#include "core/json_limits.h"

namespace kestrix {

namespace {

using nlohmann::json;

// Documents from the vehicle or a server are checked for nesting before a tree is built.
json parsed(const QByteArray& text) {
    if (!jsonNestingWithin(std::string_view(text.constData(), std::size_t(text.size()))))
        throw MetadataFormatError(JsonTooDeepError().what());
    return json::parse(text.begin(), text.end());
}

ParameterMetadata fromText(const QByteArray& text, ParameterMetadataSource source) {
    const json root = parsed(text);
    if (!root.is_object()) throw MetadataFormatError("parameter metadata is not a JSON object");
    return parameterMetadataFromJson(root, source);
}

}  // namespace

bool isXz(const QByteArray& bytes) {
    // The literal is split because "\xFD7" would be read as one longer hex escape, and the length
    // is explicit because the magic ends in a zero byte.
    static const QByteArray kMagic("\xFD" "7zXZ\x00", 6);
    return bytes.size() > 5 && bytes.startsWith(kMagic);
}

json decodeMetadataJson(const QByteArray& bytes) {
    const QByteArray text = isXz(bytes) ? unxz(bytes) : bytes;
    return parsed(text);
}

std::optional<ComponentMetadataLocation> parameterMetadataLocation(const json& root) {
    if (!root.is_object()) throw MetadataFormatError("general metadata is not a JSON object");
    const auto types = root.find("metadataTypes");
    if (types == root.end() || !types->is_array()) throw MetadataFormatError("general metadata has no metadataTypes");
    for (const json& element : *types) {
        if (!element.is_object()) continue;
        const auto type = element.find("type");
        // Read as a double, so 1 and 1.0 both select the element. The first one with a usable uri
        // wins; elements that fail a check are skipped.
        if (type == element.end() || !type->is_number() || type->get<double>() != 1.0) continue;
        const auto uri = element.find("uri");
        if (uri == element.end() || !uri->is_string() || uri->get_ref<const std::string&>().empty()) continue;
        ComponentMetadataLocation location{QString::fromStdString(uri->get_ref<const std::string&>()), {}, {}};
        const auto fallback = element.find("uriFallback");
        if (fallback != element.end() && fallback->is_string() && !fallback->get_ref<const std::string&>().empty()) {
            location.uriFallback = QString::fromStdString(fallback->get_ref<const std::string&>());
        }
        const auto crc = element.find("fileCrc");
        // The parser stores non-negative integers as unsigned, so the signed branch below serves
        // negative ones. A value above INT64_MAX leaves fileCrc unset.
        if (crc != element.end() && crc->is_number_unsigned()) {
            const auto value = crc->get<std::uint64_t>();
            if (value <= static_cast<std::uint64_t>(INT64_MAX)) location.fileCrc = static_cast<std::int64_t>(value);
        } else if (crc != element.end() && crc->is_number_integer()) {
            location.fileCrc = crc->get<std::int64_t>();
        }
        return location;
    }
    return std::nullopt;
}

ParameterMetadata decodeVehicleParameterMetadata(const QByteArray& bytes) {
    return fromText(isXz(bytes) ? unxz(bytes) : bytes, ParameterMetadataSource::vehicle);
}

ParameterMetadata decodeParameterMetadata(const QByteArray& bytes) {
    return fromText(gunzip(bytes), ParameterMetadataSource::bundled);
}

std::optional<QString> parameterMetadataCacheKey(const ComponentMetadataLocation& location) {
    if (!location.fileCrc || *location.fileCrc == 0) return std::nullopt;
    const std::int64_t crc = *location.fileCrc;
    // Negating as unsigned keeps the smallest 64-bit value from overflowing. For example, 255
    // gives "ff" and -255 gives "-ff".
    const QString hex = crc < 0 ? u'-' + QString::number(-static_cast<quint64>(crc), 16) : QString::number(crc, 16);
    // Without a slash lastIndexOf gives -1, so the whole URI is kept. CRC 255 with "a/b c.json"
    // ends as "px4_ff_b_c.json".
    QString last = location.uri.mid(location.uri.lastIndexOf(u'/') + 1);
    for (QChar& c : last) {
        // These are the characters the disk cache accepts in a key; widening this set alone would
        // make its pathOf throw.
        const bool safe = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                          c == u'.' || c == u'_' || c == u'-';
        if (!safe) c = u'_';
    }
    return QStringLiteral("px4_") + hex + u'_' + last;
}

std::uint32_t px4Crc32(const QByteArray& bytes) {
    // zlib inverts before and after; seeding it with the inverted 0 and inverting its result
    // leaves PX4's plain register.
    uLong crc = 0xFFFFFFFFul;
    qsizetype at = 0;
    while (at < bytes.size()) {
        // zlib takes the length as a uInt, so large input goes in pieces of at most 2^30 bytes,
        // with crc carried from one to the next. Empty input skips the loop and gives 0.
        const auto chunk = static_cast<uInt>(std::min<qsizetype>(bytes.size() - at, 1 << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.constData() + at), chunk);
        at += chunk;
    }
    return static_cast<std::uint32_t>(crc ^ 0xFFFFFFFFul);
}

bool matchesCrc(const QByteArray& bytes, std::uint32_t crc, CrcCovers covers) {
    // For bytes that are not XZ both kinds of coverage mean the same, so they are checked as they
    // are.
    if (covers == CrcCovers::storedBytes || !isXz(bytes)) return px4Crc32(bytes) == crc;
    try {
        return px4Crc32(unxz(bytes)) == crc;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace kestrix
