/*
 * Tiles collect in a map ordered by id, and build() turns them into one string of header, root
 * directory, leaf directories and tile data. It stores the contents and makes the entries first,
 * then encodes the directories, and fills in the header last because its offsets depend on the
 * sizes of the other sections. build() changes no member, so a test can copy a writer, alter a
 * field and build again.
 */
#pragma once

// Builds small PMTiles archives for tests: tiles by z/x/y, optional leaf directories, runs of
// repeated tiles and gzip at both levels.

#include <zlib.h>

#include <map>
#include <string>
#include <vector>

#include "maps/pmtiles_reader.h"

namespace kestrix::test {

inline std::string gzipped(const std::string& plain) {
    z_stream stream{};
    // Window bits of 31 mean the largest window, 15, plus 16 to ask zlib for a gzip wrapper.
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    // The buffer is sized for the worst case, so a single deflate call with Z_FINISH can write the
    // whole stream.
    std::string out(deflateBound(&stream, uLong(plain.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

struct PmTilesTestWriter {
    std::uint8_t tileType = 1;  // mvt
    bool gzipTiles = true;
    bool gzipDirectories = true;
    std::size_t leafSize = 0;  // entries per leaf directory; 0 keeps all in the root
    std::uint8_t version = 3;
    std::uint8_t minZoom = 0;
    std::uint8_t maxZoom = 14;
    std::map<std::uint64_t, std::string> tiles;

    // The tile must lie on the grid, because the id is used without a check. Adding the same tile
    // again replaces its content.
    void add(int z, int x, int y, std::string bytes) { tiles[*pmTilesTileId(z, x, y)] = std::move(bytes); }

    std::string build() const {
        std::string data;
        std::vector<PmTilesEntry> entries;
        // Maps plain content to the offset and length of its stored bytes, so equal tiles share
        // one copy even when their ids are far apart.
        std::map<std::string, std::pair<std::uint64_t, std::uint32_t>> stored;
        for (const auto& [id, plain] : tiles) {
            const std::string bytes = gzipTiles ? gzipped(plain) : plain;
            auto found = stored.find(plain);
            if (found == stored.end()) {
                found = stored.emplace(plain, std::make_pair(std::uint64_t(data.size()), std::uint32_t(bytes.size())))
                            .first;
                data += bytes;
            }
            // Consecutive ids with the same content become one run.
            if (!entries.empty() && entries.back().tileId + entries.back().runLength == id &&
                entries.back().offset == found->second.first) {
                // An entry at id 341 with run length 3 covers 341 to 343, so id 344 with the same
                // content raises it to 4.
                ++entries.back().runLength;
                continue;
            }
            entries.push_back({id, found->second.first, found->second.second, 1});
        }
        auto directory = [&](const std::vector<PmTilesEntry>& list) {
            const std::string plain = encodePmTilesDirectory(list);
            return gzipDirectories ? gzipped(plain) : plain;
        };
        std::string root;
        std::string leaves;
        if (leafSize == 0) {
            root = directory(entries);
        } else {
            std::vector<PmTilesEntry> rootEntries;
            // Five entries with a leaf size of 2 make leaves of 2, 2 and 1 entries.
            for (std::size_t i = 0; i < entries.size(); i += leafSize) {
                std::vector<PmTilesEntry> chunk(entries.begin() + long(i),
                                                entries.begin() + long(std::min(entries.size(), i + leafSize)));
                const std::string leaf = directory(chunk);
                // Run length 0 marks a leaf pointer. Its offset counts from the start of the leaf
                // section, so it is taken before the leaf is appended.
                rootEntries.push_back({chunk.front().tileId, leaves.size(), std::uint32_t(leaf.size()), 0});
                leaves += leaf;
            }
            root = directory(rootEntries);
        }
        std::string header(PmTilesHeader::kSize, '\0');
        auto put = [&](std::size_t at, std::uint64_t value) {
            // Writes the value as eight bytes, lowest first.
            for (int i = 0; i < 8; ++i) header[at + i] = char((value >> (8 * i)) & 0xff);
        };
        header.replace(0, 7, "PMTiles");
        header[7] = char(version);
        const std::uint64_t rootOffset = PmTilesHeader::kSize;
        put(8, rootOffset);
        put(16, root.size());
        put(24, rootOffset + root.size());
        put(32, 0);
        // The section before the leaves is empty, so both start at the same offset.
        put(40, rootOffset + root.size());
        put(48, leaves.size());
        put(56, rootOffset + root.size() + leaves.size());
        put(64, data.size());
        // Three different counts: 1024 equal tiles in one run give 1024 tiles, 1 entry and 1
        // stored content.
        put(72, tiles.size());
        put(80, entries.size());
        put(88, stored.size());
        header[96] = 1;
        header[97] = char(gzipDirectories ? 2 : 1);
        header[98] = char(gzipTiles ? 2 : 1);
        header[99] = char(tileType);
        header[100] = char(minZoom);
        header[101] = char(maxZoom);
        return header + root + leaves + data;
    }
};

}  // namespace kestrix::test
