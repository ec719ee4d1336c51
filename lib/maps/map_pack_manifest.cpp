/*
 * Turns the bytes of a manifest document into a checked MapPackManifest, or throws MapPackError
 * with a text that names the first thing found wrong. The JSON is parsed with a depth limit, then
 * the three entries are tested one after another. The result is built only once they have all
 * passed, so a caller does not get a half-filled manifest.
 */
#include "maps/map_pack_manifest.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace kestrix {

MapPackManifest MapPackManifest::fromJson(const QByteArray& json, const QUrl& manifestUri) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)utf8.decode(json);
    if (utf8.hasError()) throw MapPackError("Map pack manifest is not valid UTF-8");
    // A parser that keeps integers and reals apart: "size" must be an integer, and 1000.0 or
    // 1e3 are reals. The nesting is bounded; a manifest has no use for any.
    constexpr int kMaxDepth = 16;
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(json.constBegin(), json.constEnd(),
                                         [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
                                             // MapPackError is not an nlohmann exception, so the
                                             // catch below lets it through and this text reaches
                                             // the caller unchanged.
                                             if (depth > kMaxDepth) throw MapPackError("Map pack manifest nests too deep");
                                             return true;
                                         });
    } catch (const nlohmann::json::exception& error) {
        throw MapPackError(std::string("Map pack manifest is not valid JSON: ") + error.what());
    }
    if (!document.is_object()) throw MapPackError("Map pack manifest is not a JSON object");

    const auto file = document.find("file");
    if (file == document.end() || !file->is_string() || file->get_ref<const std::string&>().empty())
        throw MapPackError("Map pack manifest has no \"file\"");

    // Non-negative integers are the unsigned ones; a negative size is no size.
    const auto size = document.find("size");
    qint64 sizeValue = 0;
    // The limit is compared as unsigned 64-bit before narrowing to qint64, so a huge number cannot
    // wrap. A missing, real, negative or too large size leaves sizeValue at 0 and ends in the same
    // error as a literal 0.
    if (size != document.end() && size->is_number_unsigned() &&
        size->get<std::uint64_t>() <= std::uint64_t(kMaxPackBytes)) {
        sizeValue = qint64(size->get<std::uint64_t>());
    }
    if (sizeValue <= 0) throw MapPackError("Map pack manifest has no valid \"size\"");

    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    const auto sha = document.find("sha256");
    if (sha == document.end() || !sha->is_string() ||
        !hex.match(QString::fromStdString(sha->get<std::string>())).hasMatch())
        throw MapPackError("Map pack manifest has no valid \"sha256\"");

    // A bare name replaces the last part of the manifest's path, while an absolute address
    // replaces all of it, so scheme and host are tested on the result.
    const QUrl resolved = manifestUri.resolved(QUrl(QString::fromStdString(file->get<std::string>())));
    const QString scheme = resolved.scheme().toLower();
    if (!resolved.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        resolved.host().isEmpty())
        throw MapPackError("Map pack manifest names no http(s) file");
    return MapPackManifest{resolved, sizeValue, QString::fromStdString(sha->get<std::string>()).toLower()};
}

}  // namespace kestrix
