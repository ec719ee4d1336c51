/*
 * Reads the tile service addresses and tokens from the preferences and builds the satellite tile
 * source from them. loadTileServiceSettings runs the blocking read on a worker, and its result is
 * what satelliteTileSource takes. A missing key becomes an empty string, which isConfigured then
 * treats as no service.
 */
#include "maps/tile_service_settings.h"

#include <qcoro/qcorofuture.h>

#include <QtConcurrent/QtConcurrentRun>

#include "core/preferences.h"

namespace kestrix {

TileServiceSettings readTileServiceSettings(const QString& preferencesFile) {
    TileServiceSettings settings;
    try {
        const Preferences preferences(preferencesFile);
        settings.host =
            preferences.getString(QString::fromLatin1(kTileHostKey)).value_or(QString()).trimmed();
        settings.accessToken =
            preferences.getString(QString::fromLatin1(kTileAccessTokenKey)).value_or(QString()).trimmed();
        settings.mapPackHost =
            preferences.getString(QString::fromLatin1(kMapPackHostKey)).value_or(QString()).trimmed();
        settings.globeAccessToken =
            preferences.getString(QString::fromLatin1(kGlobeAccessTokenKey)).value_or(QString()).trimmed();
    } catch (const PreferencesError&) {
        // An error at a later key also drops the values already read, so callers do not get a
        // half-filled set.
        return {};
    }
    return settings;
}

QCoro::Task<TileServiceSettings> loadTileServiceSettings(QString preferencesFile) {
    // The closure owns the file name, so the worker does not depend on the caller's string.
    auto read = [file = std::move(preferencesFile)] { return readTileServiceSettings(file); };
    auto future = QtConcurrent::run(std::move(read));
    co_return co_await future;
}

std::shared_ptr<XyzTileSource> satelliteTileSource(const TileServiceSettings& settings) {
    const QString id = QString::fromLatin1(kSatelliteSourceId);
    constexpr int kMaxZoom = 19;
    if (!settings.isConfigured()) {
        // Still a valid source object with the usual id, so callers need no null check.
        return std::make_shared<XyzTileSource>(id, QString(), kMaxZoom);
    }
    QString base = settings.host;
    if (!base.contains(QStringLiteral("://"))) base = QStringLiteral("https://") + base;
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    // Double-resolution images for 256-pixel tiles. The token is percent-encoded so that no
    // character of it can change the address.
    const QString token = QString::fromLatin1(QUrl::toPercentEncoding(settings.accessToken));
    return std::make_shared<XyzTileSource>(
        id,
        base +
            QStringLiteral("/styles/v1/mapbox/satellite-streets-v12/tiles/256/{z}/{x}/{y}@2x?access_token=") +
            token,
        kMaxZoom);
}

}  // namespace kestrix
