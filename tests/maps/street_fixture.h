/*
 * Builds the layers of one tile as plain structs and then writes them out as protobuf bytes. The
 * river, park, main roads, highway and places have global positions that are shifted into the
 * tile, so neighbouring tiles agree on them; lanes and buildings are laid out in local units and
 * repeat in every tile. Nothing is random: the same arguments give the same bytes.
 */
#pragma once

// Test-only vector tiles: an encoder for Mapbox Vector Tiles and a made-up city laid out in
// zoom-14 tile coordinates (a river, a park, a highway, named main roads, a grid of lanes,
// blocks of buildings and place names), cut into whichever tile is asked for.

#include <protozero/pbf_writer.hpp>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace kestrix::test {

// A part is one point, one line or one ring, in tile-local units that may lie outside 0 to 4096.
// Rings don't repeat their first point, because the encoder closes them.
struct MvtTestFeature {
    int type = 2;  // 1 point, 2 line, 3 polygon
    std::vector<std::vector<std::pair<long, long>>> parts;
    std::vector<std::pair<std::string, std::string>> properties;
};

struct MvtTestLayer {
    std::string name;
    std::vector<MvtTestFeature> features;
};

inline std::string encodeMvt(const std::vector<MvtTestLayer>& layers) {
    std::string out;
    protozero::pbf_writer tile(out);
    for (const MvtTestLayer& layer : layers) {
        std::string layerBytes;
        protozero::pbf_writer l(layerBytes);
        l.add_uint32(15, 2);
        l.add_string(1, layer.name);
        // Features refer to keys and values by position in these per-layer tables, so a repeated
        // string is stored once. Properties kind=river and name=X become the tags 0, 0, 1, 1.
        std::vector<std::string> keys;
        std::vector<std::string> values;
        auto index = [](std::vector<std::string>& list, const std::string& s) {
            for (std::size_t i = 0; i < list.size(); ++i)
                if (list[i] == s) return std::uint32_t(i);
            list.push_back(s);
            return std::uint32_t(list.size() - 1);
        };
        for (const MvtTestFeature& feature : layer.features) {
            std::string featureBytes;
            protozero::pbf_writer f(featureBytes);
            std::vector<std::uint32_t> tags;
            for (const auto& [k, v] : feature.properties) {
                tags.push_back(index(keys, k));
                tags.push_back(index(values, v));
            }
            f.add_packed_uint32(2, tags.begin(), tags.end());
            f.add_enum(3, feature.type);
            std::vector<std::uint32_t> geometry;
            // The cursor carries over from part to part, since each position is written as a step
            // from the previous one; it starts at 0, 0 again for the next feature.
            long cx = 0;
            long cy = 0;
            // Zigzag keeps small negative steps small: 3 becomes 6 and -3 becomes 5.
            auto zig = [](long v) { return std::uint32_t((v << 1) ^ (v >> 63)); };
            for (const auto& part : feature.parts) {
                if (part.empty()) continue;
                geometry.push_back((1u << 3) | 1u);
                geometry.push_back(zig(part[0].first - cx));
                geometry.push_back(zig(part[0].second - cy));
                cx = part[0].first;
                cy = part[0].second;
                if (part.size() > 1) {
                    // A command holds its repeat count above the low three bits: a ring of four
                    // points is a move (9), three line steps (26) and a close (15).
                    geometry.push_back(std::uint32_t((part.size() - 1) << 3) | 2u);
                    for (std::size_t i = 1; i < part.size(); ++i) {
                        geometry.push_back(zig(part[i].first - cx));
                        geometry.push_back(zig(part[i].second - cy));
                        cx = part[i].first;
                        cy = part[i].second;
                    }
                }
                if (feature.type == 3) geometry.push_back((1u << 3) | 7u);
            }
            f.add_packed_uint32(4, geometry.begin(), geometry.end());
            l.add_message(2, featureBytes);
        }
        // The tables are complete only after the feature loop, and must be written in index order
        // for the tags to match.
        for (const std::string& k : keys) l.add_string(3, k);
        for (const std::string& v : values) {
            std::string valueBytes;
            protozero::pbf_writer value(valueBytes);
            value.add_string(1, v);
            l.add_message(4, valueBytes);
        }
        l.add_uint32(5, 4096);
        tile.add_message(3, layerBytes);
    }
    return out;
}

// The made-up city, in global zoom-14 tile units (4096 per tile), cut for tile (x, y) relative
// to (originX, originY). `dense` adds thousands of buildings.
inline std::string streetFixtureTile(int x, int y, int originX, int originY, bool dense = false) {
    const long ox = long(x - originX) * 4096;
    const long oy = long(y - originY) * 4096;
    auto local = [&](long gx, long gy) { return std::make_pair(gx - ox, gy - oy); };
    auto inTile = [&](long gx, long gy, long margin) {
        return gx - ox > -margin && gx - ox < 4096 + margin && gy - oy > -margin && gy - oy < 4096 + margin;
    };
    MvtTestLayer earth{"earth", {}};
    earth.features.push_back({3, {{{-64, -64}, {4160, -64}, {4160, 4160}, {-64, 4160}}}, {{"kind", "earth"}}});

    MvtTestLayer water{"water", {}};
    {
        // A winding river from west to east.
        std::vector<std::pair<long, long>> north;
        std::vector<std::pair<long, long>> south;
        // The samples fall on multiples of 128 in global units, so adjacent tiles compute
        // identical banks where they overlap, 512 units past either edge.
        for (long gx = ox - 512; gx <= ox + 4096 + 512; gx += 128) {
            const long centre = 5200 + long(1400 * std::sin(gx / 2600.0));
            north.push_back(local(gx, centre - 260));
            south.push_back(local(gx, centre + 260));
        }
        std::vector<std::pair<long, long>> ring = north;
        // The south bank is appended backwards, so the ring goes east along one bank and returns
        // along the other without crossing itself.
        ring.insert(ring.end(), south.rbegin(), south.rend());
        water.features.push_back({3, {ring}, {{"kind", "river"}, {"name:zh-Hant", "基隆河"}, {"name", "Keelung River"}}});
    }

    MvtTestLayer landuse{"landuse", {}};
    if (inTile(3000, 1800, 3000)) {
        landuse.features.push_back({3, {{local(2300, 1200), local(3900, 1200), local(3900, 2500), local(2300, 2500)}},
                                    {{"kind", "park"}, {"name:zh-Hant", "大安森林公園"}}});
    }

    MvtTestLayer roads{"roads", {}};
    static const char* kMajor[] = {"中山北路", "忠孝東路", "民生東路", "南京東路", "敦化北路", "復興南路", "信義路", "仁愛路"};
    for (int i = -1; i < 6; ++i) {
        // The roads slant by 400 units to either side of gx, which the 600-unit margin below
        // covers. Tile 0 gets those at 1800 and 4400. Adding 8 to i keeps the name index from
        // going negative at i = -1.
        const long gx = 1800 + i * 2600L;
        if (gx > ox - 600 && gx < ox + 4696)
            roads.features.push_back({2, {{local(gx - 400, -9000), local(gx + 400, 18000)}},
                                      {{"kind", "major_road"}, {"name:zh-Hant", kMajor[(i + 8) % 8]}}});
        const long gy = 900 + i * 2400L;
        if (gy > oy - 600 && gy < oy + 4696)
            roads.features.push_back({2, {{local(-9000, gy + 400), local(18000, gy - 400)}},
                                      {{"kind", "major_road"}, {"name:zh-Hant", kMajor[(i + 11) % 8]}}});
    }
    roads.features.push_back({2, {{local(-9000, -1500), local(18000, 9000)}},
                              {{"kind", "highway"}, {"name:zh-Hant", "國道一號"}, {"ref", "1"}}});
    for (long g = 0; g < 4096; g += dense ? 256 : 512) {
        roads.features.push_back({2, {{{g + 180, -32}, {g + 200, 4128}}}, {{"kind", "minor_road"}}});
        roads.features.push_back({2, {{{-32, g + 260}, {4128, g + 250}}}, {{"kind", "minor_road"}}});
    }

    MvtTestLayer buildings{"buildings", {}};
    if (dense) {
        for (long bx = 20; bx < 4096; bx += 64) {
            for (long by = 20; by < 4096; by += 80) {
                // The divisions give column and row numbers, and every third cell along a row or
                // column stays empty: 64 × 51 cells leave 2176 buildings.
                if ((bx / 64 + by / 80) % 3 == 0) continue;
                buildings.features.push_back(
                    {3, {{{bx, by}, {bx + 40, by}, {bx + 40, by + 52}, {bx + 20, by + 60}, {bx, by + 52}}}, {{"kind", "building"}}});
            }
        }
    }

    MvtTestLayer places{"places", {}};
    struct Place { long gx, gy; const char* zh; const char* name; };
    static const Place kPlaces[] = {{2048, 3100, "臺北市", "Taipei"},   {6100, 2500, "松山", "Songshan"},
                                    {-1500, 2200, "大稻埕", "Dadaocheng"}, {3500, 7600, "大安", "Da'an"},
                                    {7600, 6900, "信義", "Xinyi"},        {800, 8200, nullptr, "Wanhua"}};
    for (const Place& p : kPlaces) {
        // With no margin, each place lands in a single tile, so its label isn't repeated by a
        // neighbour.
        if (!inTile(p.gx, p.gy, 0)) continue;
        MvtTestFeature feature{1, {{local(p.gx, p.gy)}}, {{"kind", "locality"}, {"name", p.name}}};
        // Wanhua has no Chinese name, and a std::string must not be built from a null pointer.
        if (p.zh) feature.properties.push_back({"name:zh-Hant", p.zh});
        places.features.push_back(feature);
    }
    return encodeMvt({earth, landuse, water, buildings, roads, places});
}

}  // namespace kestrix::test
