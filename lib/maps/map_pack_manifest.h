#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <stdexcept>

namespace kestrix {

// The manifest or the transfer of a map pack failed; the text is the operator-facing detail.
class MapPackError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What the map-pack server says about the pack: where it is, its exact size and its SHA-256.
struct MapPackManifest {
    // Packs larger than this are refused: no pack of ours comes near it, and it keeps a hostile
    // manifest from filling the disk.
    static constexpr qint64 kMaxPackBytes = qint64(8) << 30;

    QUrl uri;
    qint64 size = 0;
    QString sha256;  // lower case

    bool operator==(const MapPackManifest&) const = default;

    // Checks the document's "file", "size" and "sha256" in that order; throws MapPackError. The
    // file is resolved against the manifest's own address and must be an http(s) address.
    static MapPackManifest fromJson(const QByteArray& json, const QUrl& manifestUri);
};

}  // namespace kestrix
