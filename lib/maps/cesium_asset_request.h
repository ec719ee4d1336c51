#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// How the globe asset server turns a request path into an asset path and a content type.

namespace kestrix {

// The asset path for a request path ("/" → "index.html", "dir/" → "dir/index.html"), decoded;
// none when the decoded path could leave the document root (".." segments, backslashes, an
// absolute path, NUL).
std::optional<QString> cesiumAssetPath(const QString& requestPath);

// "text/html; charset=utf-8" for directories and unknown types; the MIME type of the
// extension otherwise, with charset utf-8 for text, JavaScript and JSON.
QByteArray cesiumContentType(const QString& requestPath, const QString& assetPath);

}  // namespace kestrix
