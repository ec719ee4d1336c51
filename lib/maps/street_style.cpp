/*
 * Reads a JSON street style into a list of typed layers, and evaluates their zoom-dependent
 * numbers and feature filters. Parsing goes through the layers in file order and hands numbers,
 * filters and text fields to small converters, which replace what they can't read with a fallback.
 * Broken JSON throws, while a layer that can't be used is logged and left out. The result is
 * shared as const, and the two evaluating methods change nothing in it.
 */
#include "maps/street_style.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kestrix {

namespace {

// Accepts a plain number or an object with stops; anything else, such as an expression array,
// gives the fallback. {"stops": [[10, 1], [14, 3]]} yields two stops and the value 1, taken from
// the first. A malformed pair is dropped on its own and the others are kept, in file order.
StyleNumber numberOf(const QJsonValue& value, double fallback) {
    StyleNumber number{fallback, {}};
    if (value.isDouble()) {
        number.value = value.toDouble();
    } else if (value.isObject()) {
        for (const QJsonValue& stop : value.toObject().value(QStringLiteral("stops")).toArray()) {
            const QJsonArray pair = stop.toArray();
            if (pair.size() == 2 && pair[0].isDouble() && pair[1].isDouble())
                number.stops.emplace_back(pair[0].toDouble(), pair[1].toDouble());
        }
        if (!number.stops.empty()) number.value = number.stops.front().second;
    }
    return number;
}

// JSON numbers always become doubles here, even whole ones, which is why sameValue has to compare
// across number types. Null, arrays and objects become the empty alternative.
MvtValue valueOf(const QJsonValue& value) {
    if (value.isString()) return value.toString().toStdString();
    if (value.isBool()) return value.toBool();
    if (value.isDouble()) return value.toDouble();
    return std::monostate{};
}

// Converts recursively: ["all", ["==", "kind", "park"], ["!in", "$type", "Point"]] becomes an all
// node with two children. A missing or empty filter returns the default one without a message, an
// unknown operator returns it with one. The logger may be empty, so it is tested before the call.
StyleFilter filterOf(const QJsonValue& json, const StyleLogger& log) {
    StyleFilter filter;
    const QJsonArray array = json.toArray();
    if (array.isEmpty()) return filter;
    const QString op = array[0].toString();
    if (op == QLatin1String("all") || op == QLatin1String("any")) {
        filter.op = op == QLatin1String("all") ? StyleFilter::Op::all : StyleFilter::Op::any;
        for (qsizetype i = 1; i < array.size(); ++i) filter.children.push_back(filterOf(array[i], log));
        return filter;
    }
    static const std::pair<const char*, StyleFilter::Op> kOps[] = {{"==", StyleFilter::Op::equal},
                                                                   {"!=", StyleFilter::Op::notEqual},
                                                                   {"in", StyleFilter::Op::in},
                                                                   {"!in", StyleFilter::Op::notIn}};
    for (const auto& [name, value] : kOps) {
        // An operator needs at least its key; a bare ["in"] falls through to the message below.
        // ["in", "kind"] is accepted with no values, so it matches nothing, and "!in" in its place
        // matches everything.
        if (op == QLatin1String(name) && array.size() >= 2) {
            filter.op = value;
            filter.key = array[1].toString().toStdString();
            for (qsizetype i = 2; i < array.size(); ++i) filter.values.push_back(valueOf(array[i]));
            return filter;
        }
    }
    if (log) log(QStringLiteral("filter \"%1\" is not supported; the layer draws every feature").arg(op));
    return filter;
}

// A property held as the integer 5 must equal the 5.0 read from the style, but comparing the
// variants directly would call them different because their alternatives differ. Two numbers are
// therefore compared as doubles, and other pairs by type and value.
bool sameValue(const MvtValue& a, const MvtValue& b) {
    auto number = [](const MvtValue& v) -> std::optional<double> {
        if (const auto* d = std::get_if<double>(&v)) return *d;
        if (const auto* i = std::get_if<std::int64_t>(&v)) return double(*i);
        return std::nullopt;
    };
    if (auto x = number(a), y = number(b); x && y) return *x == *y;
    return a == b;
}

// Lists the property names a label may come from, in order of preference. "{name}" gives name, and
// ["coalesce", ["get", "name:en"], ["get", "name"]] gives name:en, then name, through recursion.
// Other expressions give an empty list, which makes the parser skip the layer.
std::vector<std::string> textKeysOf(const QJsonValue& field) {
    std::vector<std::string> keys;
    if (field.isString()) {
        QString text = field.toString();
        if (text.startsWith(QLatin1Char('{')) && text.endsWith(QLatin1Char('}'))) text = text.mid(1, text.size() - 2);
        keys.push_back(text.toStdString());
        return keys;
    }
    const QJsonArray array = field.toArray();
    if (array.size() == 2 && array[0].toString() == QLatin1String("get")) {
        keys.push_back(array[1].toString().toStdString());
    } else if (!array.isEmpty() && array[0].toString() == QLatin1String("coalesce")) {
        for (qsizetype i = 1; i < array.size(); ++i) {
            const auto inner = textKeysOf(array[i]);
            keys.insert(keys.end(), inner.begin(), inner.end());
        }
    }
    return keys;
}

}  // namespace

// Interpolates linearly between stops and holds the end values outside them. With stops (10, 1)
// and (14, 3), zoom 11 gives 1 + 2 * 1 / 4 = 1.5, zoom 5 gives 1 and zoom 20 gives 3. Stops are
// expected in ascending zoom, as nothing here sorts them. Two stops at one zoom make a step: after
// (10, 1), the stops (12, 2) and (12, 5) give 2 at 12 and 5 just above it.
double StyleNumber::at(double zoom) const {
    if (stops.empty()) return value;
    if (zoom <= stops.front().first) return stops.front().second;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (zoom <= stops[i].first) {
            const auto& [z0, v0] = stops[i - 1];
            const auto& [z1, v1] = stops[i];
            return z1 == z0 ? v1 : v0 + (v1 - v0) * (zoom - z0) / (z1 - z0);
        }
    }
    return stops.back().second;
}

// Group operators are settled first and stop at the first deciding child; with no children, all
// matches and any does not. The remaining operators share one search through the values, and the
// negated ones invert its result.
bool StyleFilter::matches(const MvtLayer& layer, const MvtFeature& feature) const {
    switch (op) {
        case Op::always: return true;
        case Op::all:
            for (const auto& child : children)
                if (!child.matches(layer, feature)) return false;
            return true;
        case Op::any:
            for (const auto& child : children)
                if (child.matches(layer, feature)) return true;
            return false;
        default: break;
    }
    MvtValue actual;
    if (key == "$type") {
        static const char* kTypes[] = {"Unknown", "Point", "LineString", "Polygon"};
        // The names are indexed by the numeric value of the feature type, so their order must
        // follow that enum and the value must lie within 0 to 3.
        actual = std::string(kTypes[int(feature.type)]);
    } else {
        actual = layer.property(feature, key);
    }
    bool found = false;
    for (const auto& value : values) found = found || sameValue(actual, value);
    switch (op) {
        case Op::equal:
        case Op::in: return found;
        case Op::notEqual:
        case Op::notIn: return !found;
        default: return true;
    }
}

// Throws StreetStyleError when the text is not valid JSON or its root is not an object. A missing
// layers array is no error and gives a style without layers. Problems inside a layer never throw:
// they are logged, if there is a logger, or covered by a default.
std::shared_ptr<const StreetStyle> parseOsmStreetTheme(const QByteArray& json, const StyleLogger& logger) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw StreetStyleError("street style is not valid JSON: " + error.errorString().toStdString());
    if (!document.isObject()) throw StreetStyleError("street style is not a JSON object");
    auto style = std::make_shared<StreetStyle>();
    for (const QJsonValue& item : document.object().value(QStringLiteral("layers")).toArray()) {
        const QJsonObject object = item.toObject();
        StyleLayer layer;
        layer.id = object.value(QStringLiteral("id")).toString();
        const QString type = object.value(QStringLiteral("type")).toString();
        const QJsonObject paint = object.value(QStringLiteral("paint")).toObject();
        const QJsonObject layout = object.value(QStringLiteral("layout")).toObject();
        // Handled before the source check because a background takes no tile data and needs
        // neither source nor source-layer.
        if (type == QLatin1String("background")) {
            layer.type = StyleLayer::Type::background;
            layer.color = QColor(paint.value(QStringLiteral("background-color")).toString());
        } else {
            if (object.value(QStringLiteral("source")).toString() != QLatin1String(StreetStyle::kSourceName)) {
                if (logger) logger(QStringLiteral("layer %1 reads no \"protomaps\" source; skipped").arg(layer.id));
                continue;
            }
            layer.sourceLayer = object.value(QStringLiteral("source-layer")).toString().toStdString();
            if (type == QLatin1String("fill")) {
                layer.type = StyleLayer::Type::fill;
                layer.color = QColor(paint.value(QStringLiteral("fill-color")).toString());
                layer.opacity = numberOf(paint.value(QStringLiteral("fill-opacity")), 1);
            } else if (type == QLatin1String("line")) {
                layer.type = StyleLayer::Type::line;
                layer.color = QColor(paint.value(QStringLiteral("line-color")).toString());
                layer.opacity = numberOf(paint.value(QStringLiteral("line-opacity")), 1);
                layer.width = numberOf(paint.value(QStringLiteral("line-width")), 1);
            } else if (type == QLatin1String("symbol")) {
                layer.type = StyleLayer::Type::symbol;
                layer.textKeys = textKeysOf(layout.value(QStringLiteral("text-field")));
                layer.textSize = numberOf(layout.value(QStringLiteral("text-size")), 16);
                layer.color = QColor(paint.value(QStringLiteral("text-color")).toString());
                layer.haloColor = QColor(paint.value(QStringLiteral("text-halo-color")).toString());
                layer.haloWidth = paint.value(QStringLiteral("text-halo-width")).toDouble(0);
                // Without a key there is no property to take the label from, so the layer is
                // dropped.
                if (layer.textKeys.empty()) {
                    if (logger) logger(QStringLiteral("layer %1 has no text field; skipped").arg(layer.id));
                    continue;
                }
            } else {
                if (logger) logger(QStringLiteral("layer %1 of type %2 is not drawn").arg(layer.id, type));
                continue;
            }
        }
        // A missing or unreadable colour, for example one given as an object with stops, leaves an
        // invalid QColor and becomes black. The halo colour gets no such default and stays
        // invalid.
        if (!layer.color.isValid()) layer.color = Qt::black;
        layer.minZoom = object.value(QStringLiteral("minzoom")).toDouble(0);
        layer.maxZoom = object.value(QStringLiteral("maxzoom")).toDouble(24);
        // Read only for layers that are kept, so a skipped layer adds no filter message to the
        // log.
        if (object.contains(QStringLiteral("filter"))) layer.filter = filterOf(object.value(QStringLiteral("filter")), logger);
        style->layers.push_back(std::move(layer));
    }
    return style;
}

}  // namespace kestrix
