#include "maps/map_pack_manifest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cmath>

namespace kestrix {

MapPackManifest MapPackManifest::fromJson(const QByteArray& json, const QUrl& manifestUri) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(json);
    if (utf8.hasError()) throw MapPackError("Map pack manifest is not valid UTF-8");
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw MapPackError("Map pack manifest is not valid JSON: " + parseError.errorString().toStdString());
    if (!document.isObject()) throw MapPackError("Map pack manifest is not a JSON object");
    const QJsonObject object = document.object();

    const QJsonValue file = object.value(QStringLiteral("file"));
    if (!file.isString() || file.toString().isEmpty()) throw MapPackError("Map pack manifest has no \"file\"");

    const QJsonValue size = object.value(QStringLiteral("size"));
    const double sizeValue = size.toDouble(-1);
    if (!size.isDouble() || sizeValue != std::floor(sizeValue) || sizeValue <= 0 ||
        sizeValue > double(kMaxPackBytes))
        throw MapPackError("Map pack manifest has no valid \"size\"");

    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    const QJsonValue sha = object.value(QStringLiteral("sha256"));
    if (!sha.isString() || !hex.match(sha.toString()).hasMatch())
        throw MapPackError("Map pack manifest has no valid \"sha256\"");

    const QUrl resolved = manifestUri.resolved(QUrl(file.toString()));
    const QString scheme = resolved.scheme().toLower();
    if (!resolved.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        resolved.host().isEmpty())
        throw MapPackError("Map pack manifest names no http(s) file");
    return MapPackManifest{resolved, qint64(sizeValue), sha.toString().toLower()};
}

}  // namespace kestrix
