#pragma once

#include <QString>
#include <memory>
#include <stdexcept>

#include "maps/pmtiles_reader.h"
#include "maps/vector_tile_archive.h"

namespace kestrix {

// The pack could not be opened because of the file system (missing, no access).
class StreetMapFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The pack's content is not an archive of vector tiles.
class StreetMapFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class PmTilesVectorTileArchive final : public VectorTileArchive {
  public:
    // Opens and checks the archive. Blocking; throws StreetMapFileError or StreetMapFormatError
    // (whose text starts with the path).
    static std::shared_ptr<PmTilesVectorTileArchive> open(const QString& path);

    explicit PmTilesVectorTileArchive(std::unique_ptr<PmTilesReader> reader);

    int minZoom() const override { return _reader->header().minZoom; }
    int maxZoom() const override { return _reader->header().maxZoom; }
    std::optional<QByteArray> tile(int z, int x, int y) const override;

  private:
    std::unique_ptr<PmTilesReader> _reader;
};

}  // namespace kestrix
