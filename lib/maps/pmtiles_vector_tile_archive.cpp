/*
 * Wraps a PMTiles reader as an archive of vector tiles. Opening builds the reader over a file
 * source, sorts failures into file errors and format errors, and accepts the mvt tile type alone.
 * After that, a tile lookup goes straight to the reader and the bytes found are copied into a
 * QByteArray.
 */
#include "maps/pmtiles_vector_tile_archive.h"

#include <system_error>

#include "maps/pmtiles_file_source.h"

namespace kestrix {

std::shared_ptr<PmTilesVectorTileArchive> PmTilesVectorTileArchive::open(const QString& path) {
    std::unique_ptr<PmTilesReader> reader;
    // std::system_error also derives from std::exception, so its handler has to come first;
    // otherwise a missing file would be reported as a bad format.
    try {
        reader = std::make_unique<PmTilesReader>(std::make_shared<PmTilesFileSource>(path.toStdString()));
    } catch (const std::system_error& error) {
        throw StreetMapFileError(error.what());
    } catch (const std::exception& error) {
        throw StreetMapFormatError((path + QStringLiteral(" 不是 PMTiles 檔：") + QString::fromUtf8(error.what()))
                                       .toStdString());
    }
    const std::uint8_t type = reader->header().tileType;
    if (type != std::uint8_t(PmTilesTileType::mvt)) {
        reader.reset();  // closes the file before the refusal
        throw StreetMapFormatError((path + QStringLiteral(" 裝的是 ") +
                                    QString::fromStdString(pmTilesTileTypeName(type)) +
                                    QStringLiteral("，不是向量圖磚"))
                                       .toStdString());
    }
    return std::make_shared<PmTilesVectorTileArchive>(std::move(reader));
}

PmTilesVectorTileArchive::PmTilesVectorTileArchive(std::unique_ptr<PmTilesReader> reader)
    : _reader(std::move(reader)) {}

std::optional<QByteArray> PmTilesVectorTileArchive::tile(int z, int x, int y) const {
    std::optional<std::string> bytes = _reader->tile(z, x, y);
    if (!bytes) return std::nullopt;
    return QByteArray(bytes->data(), qsizetype(bytes->size()));
}

}  // namespace kestrix
