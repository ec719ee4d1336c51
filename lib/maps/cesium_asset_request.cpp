/*
 * Turns the path of an HTTP request into a relative asset path and picks the content type for the
 * answer. cesiumAssetPath runs first and may refuse the request; cesiumContentType then takes both
 * the request path and the asset path, because a directory request shows in the former alone.
 */
#include "maps/cesium_asset_request.h"

#include <QMimeDatabase>
#include <QRegularExpression>
#include <QUrl>

namespace kestrix {

std::optional<QString> cesiumAssetPath(const QString& requestPath) {
    QString path = requestPath;
    if (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    if (path.isEmpty() || path.endsWith(QLatin1Char('/'))) path += QStringLiteral("index.html");
    // Decoding comes before the checks so that they see the real characters: %2e%2e/x becomes ../x
    // and is refused.
    const QString decoded = QUrl::fromPercentEncoding(path.toUtf8());
    // The colon is refused as well, since it could start a drive such as C: or a scheme.
    if (decoded.contains(QChar(0)) || decoded.contains(QLatin1Char('\\')) || decoded.startsWith(QLatin1Char('/')) ||
        decoded.contains(QLatin1Char(':'))) {
        return std::nullopt;
    }
    // Whole segments are compared, so a file name like a..b passes.
    for (const QString& segment : decoded.split(QLatin1Char('/'))) {
        if (segment == QLatin1String("..") || segment == QLatin1String(".")) return std::nullopt;
    }
    return decoded;
}

QByteArray cesiumContentType(const QString& requestPath, const QString& assetPath) {
    static const QByteArray html = QByteArrayLiteral("text/html; charset=utf-8");
    const QString bare = requestPath.section(QLatin1Char('?'), 0, 0);
    if (bare.endsWith(QLatin1Char('/')) || bare.isEmpty()) return html;
    // Looking at the last segment alone keeps a dot in a folder name from counting: v1.2/readme
    // has no extension and is answered as HTML.
    const QString fileName = assetPath.section(QLatin1Char('/'), -1);
    if (!fileName.contains(QLatin1Char('.'))) return html;
    const QString extension = fileName.section(QLatin1Char('.'), -1).toLower();
    QString name;
    // The system's MIME database may not know the types a browser insists on.
    if (extension == QLatin1String("wasm")) {
        name = QStringLiteral("application/wasm");
    } else if (extension == QLatin1String("mjs")) {
        name = QStringLiteral("application/javascript");
    } else {
        static const QMimeDatabase mimes;
        // MatchExtension judges by the name without opening a file, which matters because the
        // asset may be a resource or lie in another folder.
        const QMimeType type = mimes.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
        if (!type.isValid() || type.isDefault()) return html;
        name = type.name();
    }
    // The web's own names for scripts, not the shared-mime-info ones.
    if (name == QLatin1String("application/x-javascript") || name == QLatin1String("text/javascript")) {
        name = QStringLiteral("application/javascript");
    }
    static const QRegularExpression textual(QStringLiteral("^text\\/|^application\\/(javascript|json)"));
    // text/css goes out with the charset, image/png without it.
    if (textual.match(name).hasMatch()) return (name + QStringLiteral("; charset=utf-8")).toUtf8();
    return name.toUtf8();
}

}  // namespace kestrix
