/*
 * Turns tile keys into addresses by plain text substitution in a source's template, and makes the
 * short texts that stand for keys and sources.
 */
#include "maps/map_tile_source.h"

namespace kestrix {

QString TileKey::toString() const {
    return QStringLiteral("TileKey(%1/%2/%3/%4)").arg(sourceId).arg(z).arg(x).arg(y);
}

XyzTileSource::XyzTileSource(QString id, QString urlTemplate, int maxZoom)
    : _id(std::move(id)), _urlTemplate(std::move(urlTemplate)), _maxZoom(maxZoom) {}

QUrl XyzTileSource::tileUri(const TileKey& key) const {
    QString text = _urlTemplate;
    // Each replace fills every occurrence; "{z}/{x}/{y}" with 3, 5, 2 becomes "3/5/2".
    text.replace(QStringLiteral("{z}"), QString::number(key.z));
    text.replace(QStringLiteral("{x}"), QString::number(key.x));
    text.replace(QStringLiteral("{y}"), QString::number(key.y));
    return QUrl(text);
}

QString XyzTileSource::toString() const { return QStringLiteral("XyzTileSource(%1)").arg(_id); }

QString withoutQuery(const QUrl& url) {
    // User name and password are dropped too.
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

}  // namespace kestrix
