/*
 * Looks up tiles in a PMTiles archive through a byte source. The reader's constructor validates
 * the header and loads the root directory; after that a lookup turns z, x and y into a tile id,
 * walks from the root through leaf directories and returns the tile's bytes, inflated if the
 * header says gzip. A tile that is absent gives nullopt, while damaged data throws
 * PmTilesFormatError. Lookups share only the leaf cache as changing state, and a mutex guards it.
 */
#include "maps/pmtiles_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace kestrix {

namespace {

std::uint64_t readU64(const std::uint8_t* p) {
    std::uint64_t value = 0;
    // The lowest byte comes first in the file, so the loop starts from the highest: 2C 01 followed
    // by six zero bytes gives 300.
    for (int i = 7; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

// Reads one protobuf-style varint; throws when it runs past the end or beyond 64 bits.
std::uint64_t readVarint(std::span<const std::uint8_t> bytes, std::size_t& at) {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (at >= bytes.size()) throw PmTilesFormatError("directory ends inside a number");
        const std::uint8_t byte = bytes[at++];
        // Each byte carries seven bits, lowest group first: AC 02 gives 44 + (2 << 7) = 300.
        value |= std::uint64_t(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) {
            // The tenth byte has room for a single bit; a larger value would lose bits in the
            // shift.
            if (shift == 63 && byte > 1) break;
            return value;
        }
    }
    throw PmTilesFormatError("directory number is too long");
}

// The inverse of readVarint(): 300 becomes AC 02, and zero still takes one byte.
void writeVarint(std::string& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(char((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.push_back(char(value));
}

bool fitsIn(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
    // Adding offset and length could wrap around, so the length is compared with what remains; the
    // first test keeps that subtraction from going below zero.
    return offset <= size && length <= size - offset;
}

}  // namespace

void PmTilesMemorySource::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
    if (!fitsIn(offset, out.size(), _bytes.size())) throw PmTilesFormatError("file is truncated");
    std::memcpy(out.data(), _bytes.data() + offset, out.size());
}

std::string pmTilesTileTypeName(std::uint8_t type) {
    // A number without a case here leaves the switch and is also reported as unknown.
    switch (static_cast<PmTilesTileType>(type)) {
        case PmTilesTileType::mvt: return "mvt";
        case PmTilesTileType::png: return "png";
        case PmTilesTileType::jpeg: return "jpeg";
        case PmTilesTileType::webp: return "webp";
        case PmTilesTileType::avif: return "avif";
        case PmTilesTileType::unknown: break;
    }
    return "unknown";
}

std::optional<std::uint64_t> pmTilesTileId(int z, std::int64_t x, std::int64_t y) {
    // Zoom 31 is the deepest level whose ids this arithmetic can hold: at 32 the shift by 2 * z
    // below would reach 64 bits.
    if (z < 0 || z > 31) return std::nullopt;
    const std::int64_t n = std::int64_t(1) << z;
    if (x < 0 || y < 0 || x >= n || y >= n) return std::nullopt;
    // This counts the tiles of all lower zooms, so ids continue from one level to the next: zoom 2
    // starts at (16 - 1) / 3 = 5.
    std::uint64_t id = ((std::uint64_t(1) << (2 * z)) - 1) / 3;
    std::uint64_t ux = std::uint64_t(x);
    std::uint64_t uy = std::uint64_t(y);
    // Each round picks a quadrant, from the largest down, and adds the s * s tiles of every
    // quadrant the Hilbert curve visits before it. For z = 2, x = 3, y = 0 the first round adds 4
    // * 3, the turn leaves (1, 0), and the second adds 3, giving 5 + 12 + 3 = 20, the last id of
    // that zoom.
    for (std::uint64_t s = std::uint64_t(n) >> 1; s > 0; s >>= 1) {
        const bool rx = (ux & s) != 0;
        const bool ry = (uy & s) != 0;
        id += s * s * std::uint64_t((3 * int(rx)) ^ int(ry));
        // Turn the quadrant so the curve continues in the next level.
        ux &= s - 1;
        uy &= s - 1;
        // The masks keep both values below s, so s - 1 - ux cannot wrap.
        if (!ry) {
            if (rx) {
                ux = s - 1 - ux;
                uy = s - 1 - uy;
            }
            std::swap(ux, uy);
        }
    }
    return id;
}

// The directory is stored by column: all ids, then all run lengths, all lengths and all offsets.
// Hence the four passes over the same entries, which must stay in this order.
std::vector<PmTilesEntry> decodePmTilesDirectory(std::span<const std::uint8_t> bytes) {
    std::size_t at = 0;
    const std::uint64_t count = readVarint(bytes, at);
    // Each entry takes at least four bytes, so a larger count is a lie that would only
    // allocate.
    if (count > bytes.size() / 4) throw PmTilesFormatError("directory claims more entries than it holds");
    std::vector<PmTilesEntry> entries(static_cast<std::size_t>(count));
    std::uint64_t lastId = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::uint64_t delta = readVarint(bytes, at);
        // Ids must rise strictly because tileById() runs a binary search over them. The first id
        // may be 0, so its delta is exempt.
        if (i > 0 && delta == 0) throw PmTilesFormatError("directory tile ids are not in order");
        if (delta > std::numeric_limits<std::uint64_t>::max() - lastId) throw PmTilesFormatError("directory tile id overflows");
        lastId += delta;
        entries[i].tileId = lastId;
    }
    for (auto& entry : entries) {
        // A run length of 0 is valid, as it marks an entry that points to a leaf directory.
        const std::uint64_t run = readVarint(bytes, at);
        if (run > std::numeric_limits<std::uint32_t>::max()) throw PmTilesFormatError("directory run length is too large");
        entry.runLength = std::uint32_t(run);
    }
    for (auto& entry : entries) {
        const std::uint64_t length = readVarint(bytes, at);
        if (length == 0 || length > std::numeric_limits<std::uint32_t>::max())
            throw PmTilesFormatError("directory entry has an invalid length");
        entry.length = std::uint32_t(length);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::uint64_t value = readVarint(bytes, at);
        // Zero means the data follows directly after the previous entry, and other values are the
        // offset plus one. After an entry at 100 with length 50, a stored 0 gives 150, while a
        // stored 1 gives offset 0.
        if (value == 0 && i > 0) {
            const PmTilesEntry& previous = entries[i - 1];
            if (previous.offset > std::numeric_limits<std::uint64_t>::max() - previous.length)
                throw PmTilesFormatError("directory offset overflows");
            entries[i].offset = previous.offset + previous.length;
        } else if (value == 0) {
            throw PmTilesFormatError("directory's first offset is missing");
        } else {
            entries[i].offset = value - 1;
        }
    }
    if (at != bytes.size()) throw PmTilesFormatError("directory has trailing bytes");
    return entries;
}

std::string encodePmTilesDirectory(const std::vector<PmTilesEntry>& entries) {
    std::string out;
    writeVarint(out, entries.size());
    std::uint64_t lastId = 0;
    // Entries must already be sorted by id, since the unsigned difference would wrap for a falling
    // one.
    for (const auto& entry : entries) {
        writeVarint(out, entry.tileId - lastId);
        lastId = entry.tileId;
    }
    for (const auto& entry : entries) writeVarint(out, entry.runLength);
    for (const auto& entry : entries) writeVarint(out, entry.length);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The first entry has no predecessor, so its offset is written in full; the decoder
        // rejects a zero there.
        if (i > 0 && entries[i].offset == entries[i - 1].offset + entries[i - 1].length) {
            writeVarint(out, 0);
        } else {
            writeVarint(out, entries[i].offset + 1);
        }
    }
    return out;
}

// Inflates in chunks of 16 KiB and tests the limit before each append, so damaged or oversized
// input cannot make the result grow past maxOutput. zlib's state is not freed by a destructor, so
// each throw in the loop calls inflateEnd() first. Bytes after the end of the stream are ignored.
std::string inflateCapped(std::span<const std::uint8_t> bytes, std::size_t maxOutput) {
    z_stream stream{};
    // 15 + 32: accept gzip or zlib framing.
    if (inflateInit2(&stream, 15 + 32) != Z_OK) throw PmTilesFormatError("cannot start decompression");
    std::string out;
    std::uint8_t chunk[16384];
    stream.next_in = const_cast<Bytef*>(bytes.data());
    // avail_in is a uInt, so the length is clamped instead of being cut to its low bits.
    stream.avail_in = uInt(std::min<std::size_t>(bytes.size(), std::numeric_limits<uInt>::max()));
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) {
            inflateEnd(&stream);
            throw PmTilesFormatError("compressed data is damaged");
        }
        const std::size_t produced = sizeof chunk - stream.avail_out;
        // A result of exactly maxOutput bytes still passes.
        if (out.size() + produced > maxOutput) {
            inflateEnd(&stream);
            throw PmTilesFormatError("compressed data expands beyond the limit");
        }
        out.append(reinterpret_cast<const char*>(chunk), produced);
        // No output and no input left means the stream stopped before its end marker.
        if (status == Z_OK && produced == 0 && stream.avail_in == 0) {
            inflateEnd(&stream);
            throw PmTilesFormatError("compressed data is truncated");
        }
    }
    inflateEnd(&stream);
    return out;
}

PmTilesReader::PmTilesReader(std::shared_ptr<const PmTilesSource> source) : _source(std::move(source)) {
    const std::uint64_t size = _source->size();
    if (size < PmTilesHeader::kSize) throw PmTilesFormatError("file is truncated");
    std::uint8_t raw[PmTilesHeader::kSize];
    _source->read(0, raw);
    // The first seven bytes are the magic number and the eighth is the version.
    if (std::memcmp(raw, "PMTiles", 7) != 0) throw PmTilesFormatError("wrong magic number");
    if (raw[7] != 3) throw PmTilesFormatError("unsupported version " + std::to_string(raw[7]));
    PmTilesHeader& h = _header;
    // Eleven 64-bit numbers fill bytes 8 to 95, and single-byte fields follow from 96.
    h.rootOffset = readU64(raw + 8);
    h.rootLength = readU64(raw + 16);
    h.metadataOffset = readU64(raw + 24);
    h.metadataLength = readU64(raw + 32);
    h.leafOffset = readU64(raw + 40);
    h.leafLength = readU64(raw + 48);
    h.dataOffset = readU64(raw + 56);
    h.dataLength = readU64(raw + 64);
    h.addressedTiles = readU64(raw + 72);
    h.tileEntries = readU64(raw + 80);
    h.tileContents = readU64(raw + 88);
    h.clustered = raw[96] == 1;
    h.internalCompression = raw[97];
    h.tileCompression = raw[98];
    h.tileType = raw[99];
    h.minZoom = raw[100];
    h.maxZoom = raw[101];
    // With every section known to lie inside the file, readRange() only has to compare a range
    // with its section.
    if (!fitsIn(h.rootOffset, h.rootLength, size) || !fitsIn(h.leafOffset, h.leafLength, size) ||
        !fitsIn(h.dataOffset, h.dataLength, size) || !fitsIn(h.metadataOffset, h.metadataLength, size))
        throw PmTilesFormatError("file is truncated");
    if (!h.clustered) throw PmTilesFormatError("archive is not clustered");
    const auto compression = static_cast<PmTilesCompression>(h.internalCompression);
    if (compression != PmTilesCompression::none && compression != PmTilesCompression::gzip)
        throw PmTilesFormatError("unsupported directory compression " + std::to_string(h.internalCompression));
    const auto tileCompression = static_cast<PmTilesCompression>(h.tileCompression);
    // An unknown tile compression is accepted; tileById() then returns the stored bytes as they
    // are.
    if (tileCompression != PmTilesCompression::none && tileCompression != PmTilesCompression::gzip &&
        tileCompression != PmTilesCompression::unknown)
        throw PmTilesFormatError("unsupported tile compression " + std::to_string(h.tileCompression));
    // The upper limit matches the deepest zoom pmTilesTileId() can number.
    if (h.minZoom > h.maxZoom || h.maxZoom > 31) throw PmTilesFormatError("invalid zoom range");
    // readDirectory() consults the header's internal compression, so the root can only be loaded
    // once the header is filled in and checked. The root is its own section here.
    _root = readDirectory(h.rootOffset, h.rootLength, h.rootOffset, h.rootLength);
}

std::vector<std::uint8_t> PmTilesReader::readRange(std::uint64_t offset, std::uint64_t length,
                                                   std::uint64_t sectionOffset, std::uint64_t sectionLength,
                                                   const char* what) const {
    // The order matters: the subtraction is valid only after the first test. Both come before the
    // allocation, so a false length cannot reserve more than the section holds.
    if (offset < sectionOffset || !fitsIn(offset - sectionOffset, length, sectionLength))
        throw PmTilesFormatError(std::string(what) + " lies outside its section");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    _source->read(offset, bytes);
    return bytes;
}

std::vector<PmTilesEntry> PmTilesReader::readDirectory(std::uint64_t offset, std::uint64_t length,
                                                       std::uint64_t sectionOffset,
                                                       std::uint64_t sectionLength) const {
    if (length == 0) throw PmTilesFormatError("directory is empty");
    // The stored size is limited here and the inflated size separately below, since a small gzip
    // stream can expand enormously.
    if (length > kMaxDirectoryBytes) throw PmTilesFormatError("directory is too large");
    const std::vector<std::uint8_t> stored = readRange(offset, length, sectionOffset, sectionLength, "directory");
    if (static_cast<PmTilesCompression>(_header.internalCompression) == PmTilesCompression::gzip) {
        const std::string plain = inflateCapped(stored, kMaxInflatedDirectory);
        return decodePmTilesDirectory(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()));
    }
    return decodePmTilesDirectory(stored);
}

// Returns a leaf directory from the cache or loads it. The lock is released while reading and
// decoding, so a slow read does not hold up other lookups; two threads may then load the same
// leaf, and emplace() keeps the entry that arrived first.
std::shared_ptr<const std::vector<PmTilesEntry>> PmTilesReader::leaf(std::uint64_t offset,
                                                                     std::uint64_t length) const {
    const auto key = std::make_pair(offset, length);
    {
        std::lock_guard lock(_leafMutex);
        if (auto found = _leaves.find(key); found != _leaves.end()) return found->second;
    }
    auto entries = std::make_shared<const std::vector<PmTilesEntry>>(
        readDirectory(_header.leafOffset + offset, length, _header.leafOffset, _header.leafLength));
    std::lock_guard lock(_leafMutex);
    // The entry at begin() goes, regardless of how recently it was used. Shared ownership lets a
    // lookup that still holds the evicted leaf finish with it.
    if (_leaves.size() >= kLeafCacheSize) _leaves.erase(_leaves.begin());
    _leaves.emplace(key, entries);
    return entries;
}

std::optional<std::string> PmTilesReader::tile(int z, std::int64_t x, std::int64_t y) const {
    const std::optional<std::uint64_t> id = pmTilesTileId(z, x, y);
    // Coordinates outside the zoom's grid count as an absent tile, not as an error.
    if (!id) return std::nullopt;
    return tileById(*id);
}

std::optional<std::string> PmTilesReader::tileById(std::uint64_t tileId) const {
    // This keeps the current leaf alive while directory points into it, even if another thread
    // evicts it from the cache.
    std::shared_ptr<const std::vector<PmTilesEntry>> held;
    const std::vector<PmTilesEntry>* directory = &_root;
    // The root uses up the first round. The bound also stops leaf entries that lead back to
    // themselves.
    for (int depth = 0; depth < kMaxDirectoryDepth; ++depth) {
        // The last entry whose id is not above the wanted one.
        auto after = std::upper_bound(directory->begin(), directory->end(), tileId,
                                      [](std::uint64_t id, const PmTilesEntry& e) { return id < e.tileId; });
        // The wanted id lies before the first entry, or the directory is empty.
        if (after == directory->begin()) return std::nullopt;
        const PmTilesEntry& entry = *(after - 1);
        if (entry.runLength == 0) {
            // leaf() adds these two numbers, so a sum that would wrap is ruled out beforehand.
            if (_header.leafOffset > std::numeric_limits<std::uint64_t>::max() - entry.offset)
                throw PmTilesFormatError("leaf directory lies outside its section");
            // Replacing held may free the directory that entry refers to, so entry must not be
            // read after this line.
            held = leaf(entry.offset, entry.length);
            directory = held.get();
            continue;
        }
        // One entry serves a run of ids with the same data: id 10 with run length 3 covers 10, 11
        // and 12, while 13 is absent. The search guarantees that entry.tileId is not above tileId,
        // so the difference cannot wrap.
        if (tileId - entry.tileId >= entry.runLength) return std::nullopt;
        // The length is checked before readRange() allocates a buffer for it.
        if (entry.length > kMaxTileBytes) throw PmTilesFormatError("tile is too large");
        if (_header.dataOffset > std::numeric_limits<std::uint64_t>::max() - entry.offset)
            throw PmTilesFormatError("tile lies outside its section");
        const std::vector<std::uint8_t> stored =
            readRange(_header.dataOffset + entry.offset, entry.length, _header.dataOffset, _header.dataLength, "tile");
        if (static_cast<PmTilesCompression>(_header.tileCompression) == PmTilesCompression::gzip)
            return inflateCapped(stored, kMaxInflatedTile);
        return std::string(stored.begin(), stored.end());
    }
    throw PmTilesFormatError("directories are nested too deeply");
}

}  // namespace kestrix
