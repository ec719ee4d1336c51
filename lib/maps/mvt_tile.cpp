/*
 * Decodes vector tile bytes into layers, features and absolute integer points. decodeMvtTile()
 * reads each layer in two passes: the first collects keys, values and raw feature views, the
 * second decodes the features and checks their tags against those tables. The point and feature
 * counters run across the whole tile, so splitting data over many layers does not get round the
 * caps. Malformed input ends in MvtFormatError, and no partial tile is returned.
 */
#include "maps/mvt_tile.h"

#include <protozero/pbf_reader.hpp>

namespace kestrix {

namespace {

// It has static lifetime because property() returns a reference to it when a key is absent.
const MvtValue kNoValue{};

using protozero::pbf_wire_type;

// A field is read only as the wire type its reader expects: the protobuf reader's accessors
// assume it (and assert on it in a debug build).
protozero::pbf_reader& as(protozero::pbf_reader& reader, pbf_wire_type type) {
    if (!reader.has_wire_type(type)) throw MvtFormatError("damaged vector tile: field of the wrong wire type");
    return reader;
}
constexpr pbf_wire_type kBytes = pbf_wire_type::length_delimited;
constexpr pbf_wire_type kVarint = pbf_wire_type::varint;

// If several fields are present the last one read wins, and a message without a known field stays
// monostate. The numeric encodings fold into double or int64.
MvtValue decodeValue(protozero::pbf_reader value) {
    MvtValue result;
    while (value.next()) {
        switch (value.tag()) {
            case 1: result = as(value, kBytes).get_string(); break;
            case 2: result = double(as(value, pbf_wire_type::fixed32).get_float()); break;
            case 3: result = as(value, pbf_wire_type::fixed64).get_double(); break;
            case 4: result = as(value, kVarint).get_int64(); break;
            case 5: result = std::int64_t(as(value, kVarint).get_uint64()); break;
            case 6: result = as(value, kVarint).get_sint64(); break;
            case 7: result = as(value, kVarint).get_bool(); break;
            default: value.skip();
        }
    }
    return result;
}

void decodeGeometry(MvtFeature& feature, protozero::iterator_range<protozero::pbf_reader::const_uint32_iterator> words,
                    std::size_t& points) {
    // Points are stored as steps from the previous one, so the position carries over from command
    // to command. It is 64 bits wide so that a sum outside the 32-bit range can be seen before it
    // is narrowed.
    std::int64_t x = 0;
    std::int64_t y = 0;
    auto it = words.begin();
    const auto end = words.end();
    auto zigzag = [](std::uint32_t v) { return std::int64_t(protozero::decode_zigzag32(v)); };
    while (it != end) {
        const std::uint32_t command = *it++;
        // The low three bits hold the command and the rest its repeat count: 9 is one move and 26
        // is three lines. The words 9, 6, 3 therefore move by (3, -2) after zigzag decoding.
        const std::uint32_t id = command & 7;
        const std::uint32_t count = command >> 3;
        if (id == 7) {  // close path
            // Closing repeats the ring's first point but leaves x and y alone, so the next move is
            // still relative to the last point drawn.
            if (!feature.parts.empty() && !feature.parts.back().empty())
                feature.parts.back().push_back(feature.parts.back().front());
            continue;
        }
        if (id != 1 && id != 2) throw MvtFormatError("unknown geometry command");
        if (id == 2 && feature.parts.empty()) throw MvtFormatError("line without a start");
        for (std::uint32_t i = 0; i < count; ++i) {
            if (it == end) throw MvtFormatError("geometry ends inside a command");
            const std::int64_t dx = zigzag(*it++);
            if (it == end) throw MvtFormatError("geometry ends inside a command");
            const std::int64_t dy = zigzag(*it++);
            x += dx;
            y += dy;
            if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX)
                throw MvtFormatError("geometry leaves the coordinate range");
            // The check comes before any storage, and each new part receives a point at once, so
            // the cap bounds the number of parts too.
            if (++points > MvtTile::kMaxPoints) throw MvtFormatError("tile has too many points");
            // Every move starts a part: a line, a ring or one point.
            if (id == 1) feature.parts.emplace_back();
            feature.parts.back().push_back({std::int32_t(x), std::int32_t(y)});
        }
    }
}

}  // namespace

const MvtValue& MvtLayer::property(const MvtFeature& feature, std::string_view key) const {
    // The indices are used unchecked, so the feature must come from this layer; decodeMvtTile()
    // has already tested them. If a key is repeated, the first pair wins.
    for (const auto& [k, v] : feature.tags) {
        if (keys[k] == key) return values[v];
    }
    return kNoValue;
}

MvtTile decodeMvtTile(std::string_view bytes) {
    MvtTile tile;
    std::size_t points = 0;
    std::size_t features = 0;
    try {
        protozero::pbf_reader reader(bytes.data(), bytes.size());
        // Top-level fields with other tags are skipped.
        while (reader.next(3)) {
            MvtLayer& layer = tile.layers.emplace_back();
            protozero::pbf_reader body = as(reader, kBytes).get_message();
            // Features refer to keys and values by index, so keep their raw bytes until the
            // whole layer is read.
            std::vector<protozero::data_view> rawFeatures;
            while (body.next()) {
                switch (body.tag()) {
                    case 1: layer.name = as(body, kBytes).get_string(); break;
                    case 2:
                        if (++features > MvtTile::kMaxFeatures) throw MvtFormatError("tile has too many features");
                        // The view points into the caller's bytes, which must therefore stay alive
                        // until decoding ends.
                        rawFeatures.push_back(as(body, kBytes).get_view());
                        break;
                    case 3: layer.keys.push_back(as(body, kBytes).get_string()); break;
                    case 4: layer.values.push_back(decodeValue(as(body, kBytes).get_message())); break;
                    case 5: layer.extent = as(body, kVarint).get_uint32(); break;
                    default: body.skip();
                }
            }
            // The extent may follow the features in the data, so it is judged only once the whole
            // layer is read.
            if (layer.extent == 0 || layer.extent > (1u << 20)) throw MvtFormatError("layer extent is invalid");
            layer.features.reserve(rawFeatures.size());
            for (const protozero::data_view& raw : rawFeatures) {
                MvtFeature feature;
                protozero::pbf_reader f(raw);
                while (f.next()) {
                    switch (f.tag()) {
                        case 2: {
                            auto tags = as(f, kBytes).get_packed_uint32();
                            // Tags alternate between key and value index, so an odd number of them
                            // leaves a key without a value.
                            for (auto it = tags.begin(); it != tags.end();) {
                                const std::uint32_t key = *it++;
                                if (it == tags.end()) throw MvtFormatError("feature tags are not in pairs");
                                const std::uint32_t value = *it++;
                                // property() relies on this test when it indexes both tables.
                                if (key >= layer.keys.size() || value >= layer.values.size())
                                    throw MvtFormatError("feature tag refers to nothing");
                                feature.tags.emplace_back(key, value);
                            }
                            break;
                        }
                        case 3: {
                            const std::uint32_t type = as(f, kVarint).get_enum();
                            feature.type = type <= 3 ? MvtGeometryType(type) : MvtGeometryType::unknown;
                            break;
                        }
                        case 4: decodeGeometry(feature, as(f, kBytes).get_packed_uint32(), points); break;
                        default: f.skip();
                    }
                }
                // Features of unknown type or without points are dropped, though they have already
                // counted towards the caps.
                if (feature.type != MvtGeometryType::unknown && !feature.parts.empty())
                    layer.features.push_back(std::move(feature));
            }
        }
    } catch (const protozero::exception& error) {
        // Only the protobuf reader's own errors are translated; an MvtFormatError thrown above
        // passes through unchanged.
        throw MvtFormatError(std::string("damaged vector tile: ") + error.what());
    }
    return tile;
}

}  // namespace kestrix
