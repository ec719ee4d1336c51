#pragma once

// Reader of PMTiles version 3 archives. Free of Qt so that the fuzz target can build it alone.
// Everything read from the archive is checked before use: a damaged or hostile archive raises
// PmTilesFormatError, never reads outside the file and never inflates without a cap.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrix {

// The archive's bytes are not a usable PMTiles archive.
class PmTilesFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Random access to the archive's bytes. read() fills `out` completely or throws (a file error
// as std::system_error).
class PmTilesSource {
  public:
    virtual ~PmTilesSource() = default;
    virtual std::uint64_t size() const = 0;
    virtual void read(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
};

class PmTilesMemorySource final : public PmTilesSource {
  public:
    explicit PmTilesMemorySource(std::string bytes) : _bytes(std::move(bytes)) {}
    std::uint64_t size() const override { return _bytes.size(); }
    void read(std::uint64_t offset, std::span<std::uint8_t> out) const override;

  private:
    std::string _bytes;
};

enum class PmTilesCompression : std::uint8_t { unknown = 0, none = 1, gzip = 2, brotli = 3, zstd = 4 };
enum class PmTilesTileType : std::uint8_t { unknown = 0, mvt = 1, png = 2, jpeg = 3, webp = 4, avif = 5 };

// The tile type as the format names it ("mvt", "png", …).
std::string pmTilesTileTypeName(std::uint8_t type);

struct PmTilesHeader {
    static constexpr std::size_t kSize = 127;
    std::uint64_t rootOffset = 0;
    std::uint64_t rootLength = 0;
    std::uint64_t metadataOffset = 0;
    std::uint64_t metadataLength = 0;
    std::uint64_t leafOffset = 0;
    std::uint64_t leafLength = 0;
    std::uint64_t dataOffset = 0;
    std::uint64_t dataLength = 0;
    std::uint64_t addressedTiles = 0;
    std::uint64_t tileEntries = 0;
    std::uint64_t tileContents = 0;
    bool clustered = false;
    std::uint8_t internalCompression = 0;
    std::uint8_t tileCompression = 0;
    std::uint8_t tileType = 0;
    std::uint8_t minZoom = 0;
    std::uint8_t maxZoom = 0;
};

struct PmTilesEntry {
    std::uint64_t tileId = 0;
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    std::uint32_t runLength = 0;  // 0: a leaf directory
    bool operator==(const PmTilesEntry&) const = default;
};

// The format's tile number: all tiles of lower zooms first, then the Hilbert curve position.
// None for a zoom above 31 or x / y outside the zoom's grid.
std::optional<std::uint64_t> pmTilesTileId(int z, std::int64_t x, std::int64_t y);

// Directory wire form (after the archive's internal compression is undone).
std::vector<PmTilesEntry> decodePmTilesDirectory(std::span<const std::uint8_t> bytes);
std::string encodePmTilesDirectory(const std::vector<PmTilesEntry>& entries);

// gzip / zlib inflation with a cap on the output; throws PmTilesFormatError.
std::string inflateCapped(std::span<const std::uint8_t> bytes, std::size_t maxOutput);

class PmTilesReader {
  public:
    static constexpr std::uint64_t kMaxDirectoryBytes = 16u << 20;      // as stored
    static constexpr std::size_t kMaxInflatedDirectory = 64u << 20;
    static constexpr std::uint32_t kMaxTileBytes = 16u << 20;           // as stored
    static constexpr std::size_t kMaxInflatedTile = 32u << 20;
    static constexpr int kMaxDirectoryDepth = 4;                        // root and three leaf levels
    static constexpr std::size_t kLeafCacheSize = 64;

    // Reads and checks the header and the root directory; throws PmTilesFormatError, or the
    // source's own error when the bytes cannot be read.
    explicit PmTilesReader(std::shared_ptr<const PmTilesSource> source);

    const PmTilesHeader& header() const { return _header; }

    // The tile's bytes with the tile compression undone, or none when the archive holds no such
    // tile. Thread-safe. Throws PmTilesFormatError for a damaged directory or tile.
    std::optional<std::string> tile(int z, std::int64_t x, std::int64_t y) const;
    std::optional<std::string> tileById(std::uint64_t tileId) const;

  private:
    std::vector<std::uint8_t> readRange(std::uint64_t offset, std::uint64_t length,
                                        std::uint64_t sectionOffset, std::uint64_t sectionLength,
                                        const char* what) const;
    std::vector<PmTilesEntry> readDirectory(std::uint64_t offset, std::uint64_t length,
                                            std::uint64_t sectionOffset, std::uint64_t sectionLength) const;
    std::shared_ptr<const std::vector<PmTilesEntry>> leaf(std::uint64_t offset, std::uint64_t length) const;

    std::shared_ptr<const PmTilesSource> _source;
    PmTilesHeader _header;
    std::vector<PmTilesEntry> _root;

    mutable std::mutex _leafMutex;
    mutable std::map<std::pair<std::uint64_t, std::uint64_t>, std::shared_ptr<const std::vector<PmTilesEntry>>> _leaves;
};

}  // namespace kestrix
