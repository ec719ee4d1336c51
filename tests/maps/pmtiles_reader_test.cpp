/*
 * Tests PMTiles tile numbering, the reader and the vector tile archive, using archives that
 * PmTilesTestWriter assembles in memory. Valid archives are read back tile by tile and compared
 * with a map of expected bytes. Faulty ones come either from changed writer fields or from bytes
 * overwritten in a finished archive, so those byte positions depend on the header layout that the
 * writer's build() produces. The archive class opens paths, so its cases go through a temporary
 * directory, while the reader's cases stay in memory.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "maps/pmtiles_reader.h"
#include "maps/pmtiles_vector_tile_archive.h"
#include "pmtiles_test_writer.h"

namespace kestrix {
namespace {

using test::PmTilesTestWriter;

PmTilesReader readerOf(const std::string& bytes) {
    return PmTilesReader(std::make_shared<PmTilesMemorySource>(bytes));
}

// The QFile is closed and flushed when it goes out of scope, so the bytes are on disk before a
// caller opens the returned path. Using the same name again overwrites the earlier file.
QString writeFile(const QTemporaryDir& dir, const std::string& bytes, const QString& name = QStringLiteral("p.pmtiles")) {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes.data(), qint64(bytes.size()));
    return path;
}

TEST(PmTilesTileId, FollowsTheHilbertCurveZoomByZoom) {
    struct Case { int z, x, y; std::uint64_t id; };
    // Ids count through all lower zooms first, so zoom z starts at (4^z - 1) / 3. Zoom 3 starts at
    // 1 + 4 + 16 = 21, and its 64 tiles end at 84 in the corner 7/0. The zoom 20 case needs more
    // than 32 bits.
    for (const Case& c : {Case{0, 0, 0, 0}, Case{1, 0, 0, 1}, Case{1, 0, 1, 2}, Case{1, 1, 1, 3}, Case{1, 1, 0, 4},
                          Case{2, 0, 0, 5}, Case{3, 0, 0, 21}, Case{3, 7, 0, 84}, Case{20, 0, 0, 366503875925}}) {
        EXPECT_EQ(pmTilesTileId(c.z, c.x, c.y), c.id) << c.z << "/" << c.x << "/" << c.y;
    }
    // Coordinates off the grid give no id. Zoom 32 gives none either: it alone would have 2^64
    // tiles, more than a 64-bit id can number along with the lower zooms.
    EXPECT_FALSE(pmTilesTileId(1, 2, 0));
    EXPECT_FALSE(pmTilesTileId(2, 0, -1));
    EXPECT_FALSE(pmTilesTileId(32, 0, 0));
}

TEST(PmTilesReader, ServesEachTileThroughLeavesRunsAndCompression) {
    // Leaf size 0 puts every entry in the root, while 2 makes each lookup go from the root through
    // a leaf.
    for (const std::size_t leafSize : {std::size_t(0), std::size_t(2)}) {
        for (const bool gzip : {false, true}) {
            PmTilesTestWriter writer;
            writer.leafSize = leafSize;
            writer.gzipTiles = gzip;
            writer.gzipDirectories = gzip;
            std::map<std::tuple<int, int, int>, std::string> expected;
            for (int z = 0; z <= 4; ++z) {
                // The steps of 3 and 2 leave gaps between tiles: zoom 2 gets columns 0 and 3 and
                // rows 0 and 2, which is 4 of its 16 tiles. The gaps must read back as absent.
                for (int x = 0; x < (1 << z); x += 3) {
                    for (int y = 0; y < (1 << z); y += 2) {
                        const std::string bytes = "tile " + std::to_string(z) + "/" + std::to_string(x) + "/" +
                                                  std::to_string(y);
                        writer.add(z, x, y, bytes);
                        expected[{z, x, y}] = bytes;
                    }
                }
            }
            // A run: the whole zoom-5 row of identical sea tiles.
            for (int x = 0; x < 32; ++x) {
                // The 1024 tiles of zoom 5 have consecutive ids from 341 to 1364, so the writer
                // folds them into a single entry.
                for (int y = 0; y < 32; ++y) {
                    writer.add(5, x, y, "sea");
                    expected[{5, x, y}] = "sea";
                }
            }
            const PmTilesReader reader = readerOf(writer.build());
            // Zoom 6 was never written, and its first id, 1365, comes right after the run, so a
            // run read one tile too long would show up here.
            for (int z = 0; z <= 6; ++z) {
                for (int x = 0; x < (1 << z); ++x) {
                    for (int y = 0; y < (1 << z); ++y) {
                        const auto found = expected.find({z, x, y});
                        const std::optional<std::string> tile = reader.tile(z, x, y);
                        if (found == expected.end()) {
                            EXPECT_FALSE(tile) << z << "/" << x << "/" << y;
                        } else {
                            EXPECT_EQ(tile, found->second) << z << "/" << x << "/" << y;
                        }
                    }
                }
            }
            EXPECT_FALSE(reader.tile(2, 4, 0));  // outside the grid
        }
    }
}

TEST(PmTilesVectorTileArchive, RefusesWhatIsNoVectorArchiveWithTheOperatorsText) {
    QTemporaryDir dir;
    PmTilesTestWriter good;
    good.add(0, 0, 0, "x");
    const std::string bytes = good.build();

    PmTilesTestWriter raster = good;
    raster.tileType = 2;
    try {
        const QString path = writeFile(dir, raster.build());
        PmTilesVectorTileArchive::open(path);
        FAIL() << "raster archive opened";
    } catch (const StreetMapFormatError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).endsWith(QStringLiteral(" 裝的是 png，不是向量圖磚")));
    }

    PmTilesTestWriter oldVersion = good;
    oldVersion.version = 2;
    std::string badMagic = bytes;
    badMagic[0] = 'X';
    std::string unclustered = bytes;
    unclustered[96] = 0;
    std::string rootOutside = bytes;
    // This is the low byte of the root directory's length; 255 bytes after the header reach past
    // the end of so small an archive.
    rootOutside[16] = char(0xff);
    std::string brokenRoot = bytes;
    // The root is gzipped by default, so its third byte is the compression method, 8. The flip
    // turns it into 0x5d, which zlib does not accept.
    brokenRoot[PmTilesHeader::kSize + 2] ^= 0x55;
    for (const auto& [name, content] : std::vector<std::pair<std::string, std::string>>{
             {"magic", badMagic},
             {"version", oldVersion.build()},
             {"truncated", bytes.substr(0, bytes.size() - 3)},
             {"short", bytes.substr(0, 40)},
             {"empty", ""},
             {"unclustered", unclustered},
             {"root outside", rootOutside},
             {"damaged root", brokenRoot}}) {
        const QString path = writeFile(dir, content, QString::fromStdString(name));
        try {
            PmTilesVectorTileArchive::open(path);
            ADD_FAILURE() << name << " opened";
        } catch (const StreetMapFormatError& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(path + QStringLiteral(" 不是 PMTiles 檔：")))
                << name << ": " << error.what();
        }
    }
    EXPECT_THROW(PmTilesVectorTileArchive::open(dir.filePath(QStringLiteral("none"))), StreetMapFileError);

    const auto archive = PmTilesVectorTileArchive::open(writeFile(dir, bytes));
    EXPECT_EQ(archive->tile(0, 0, 0), QByteArray("x"));
    // The value comes from the header, where the writer puts 14 by default, although the only tile
    // is at zoom 0.
    EXPECT_EQ(archive->maxZoom(), 14);
}

TEST(PmTilesReader, HostileDirectoriesAndTilesFailCleanly) {
    // A leaf that names itself again and again stops at the depth limit.
    PmTilesTestWriter writer;
    // Plain directories let the leaf be swapped byte for byte further down.
    writer.gzipDirectories = false;
    writer.leafSize = 1;
    writer.add(3, 1, 1, "a");
    std::string bytes = writer.build();
    const PmTilesReader plain = readerOf(bytes);
    ASSERT_EQ(plain.tile(3, 1, 1), "a");
    {
        // Point the only leaf entry at the leaf section itself: rewrite the leaf as a directory
        // with one leaf pointer to offset 0.
        std::string archive = bytes;
        const std::uint64_t leafOffset = plain.header().leafOffset;
        // Run length 0 marks a pointer to a leaf, and offset 0 is the start of the leaf section,
        // which is this same leaf. Tile id 0 comes before the wanted tile, so the lookup follows
        // the pointer each time.
        std::string looping = encodePmTilesDirectory({{0, 0, std::uint32_t(plain.header().leafLength), 0}});
        // The replacement must have the same length, or the header's offsets and the pointer's own
        // length would no longer match.
        ASSERT_EQ(looping.size(), plain.header().leafLength);
        archive.replace(leafOffset, looping.size(), looping);
        const PmTilesReader reader = readerOf(archive);
        EXPECT_THROW(reader.tile(3, 1, 1), PmTilesFormatError);
    }
    // A tile that inflates past the cap.
    PmTilesTestWriter bomb;
    // One byte over the cap once inflated, but tiny when stored, because tiles are gzipped by
    // default.
    bomb.add(0, 0, 0, std::string(PmTilesReader::kMaxInflatedTile + 1, 'a'));
    EXPECT_THROW(readerOf(bomb.build()).tile(0, 0, 0), PmTilesFormatError);
    // A directory claiming millions of entries in a few bytes.
    EXPECT_THROW(decodePmTilesDirectory(std::vector<std::uint8_t>{0xff, 0xff, 0xff, 0x7f}), PmTilesFormatError);
    // Tile bytes outside the data section.
    PmTilesTestWriter outside;
    outside.gzipDirectories = false;
    outside.add(0, 0, 0, "abc");
    std::string cut = outside.build();
    // The directory entry still holds the tile's full length, so the tile now ends beyond the data
    // section.
    cut[64] = 1;  // data length 1, the tile needs 3
    EXPECT_THROW(readerOf(cut).tile(0, 0, 0), PmTilesFormatError);
}

}  // namespace
}  // namespace kestrix
