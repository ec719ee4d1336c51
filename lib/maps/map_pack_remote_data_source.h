#pragma once

#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>

#include <qcoro/qcorotask.h>

#include "core/clock.h"
#include "core/stream.h"
#include "maps/map_pack_manifest.h"

class QNetworkAccessManager;

namespace kestrix {

// Bytes of the pack in the partial file so far, and the size the transfer will reach.
struct MapPackTransfer {
    qint64 received = 0;
    qint64 total = 0;
    bool operator==(const MapPackTransfer&) const = default;
};

// The map-pack server: its manifest and the resumable transfer of the pack. Runs on the event
// loop; time-outs run on the given clock.
class MapPackRemoteDataSource {
  public:
    static constexpr std::chrono::seconds kRequestTimeout{15};
    static constexpr std::chrono::seconds kIdleTimeout{30};
    static constexpr qint64 kMaxManifestBytes = 64 * 1024;
    static constexpr const char* kManifestPath = "/map-packs/taiwan_osm.json";

    // An empty address: the server is not configured and every fetch fails at once.
    explicit MapPackRemoteDataSource(QUrl manifestUri, Clock& clock = systemClock());
    ~MapPackRemoteDataSource();
    MapPackRemoteDataSource(const MapPackRemoteDataSource&) = delete;
    MapPackRemoteDataSource& operator=(const MapPackRemoteDataSource&) = delete;

    // The manifest address on a configured host: a bare host means http, an address with a
    // scheme keeps it. Empty when no host is set.
    static QUrl manifestUriFor(const QString& host);

    const QUrl& manifestUri() const { return _manifestUri; }

    // Throws MapPackError.
    QCoro::Task<MapPackManifest> fetchManifest();

    // Fetches `uri` into the partial file, resuming with a range request from the bytes already
    // there. Nothing happens until the stream is listened to; cancelling it stops the transfer
    // and closes the file. Ends with a MapPackError on failure.
    Stream<MapPackTransfer> download(QUrl uri, QString partialFile, qint64 expectedSize);

  private:
    QUrl _manifestUri;
    Clock& _clock;
    std::unique_ptr<QNetworkAccessManager> _http;
};

}  // namespace kestrix
