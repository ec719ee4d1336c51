/*
 * Translates between the scene's C++ types and the JSON spoken with the globe page. Outward, a
 * CesiumMessage factory builds a payload, toJson wraps it with its type, and script makes a
 * JavaScript call of it. Inward, cesiumArgumentObject takes the object out of a call's argument
 * array, and cesiumEventFrom turns it into a Scene3DEvent, or into none when a required field is
 * missing or unreadable. The functions share no changing state, so they can be called in any
 * order.
 */
#include "maps/cesium_protocol.h"

#include <cmath>

namespace kestrix {

namespace {

using Json = CesiumMessage::Json;

// Non-finite reals never reach the JSON text.
Json finite(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }
// An absent value and a non-finite one both become null, so the page cannot tell them apart.
Json finite(const std::optional<double>& value) { return value ? finite(*value) : Json(nullptr); }
// Gives a usable default instead of null: a vehicle whose heading is NaN goes out with 0, a
// polyline of infinite width with 3.
Json finiteOr(double value, Json substitute) { return std::isfinite(value) ? Json(value) : substitute; }

// toStdString gives UTF-8, which the JSON library needs: dumping a string that is not valid UTF-8
// throws.
Json text(const QString& value) { return Json(value.toStdString()); }
Json text(const std::optional<QString>& value) { return value ? text(*value) : Json(nullptr); }

const char* styleName(Scene3DMarkerStyle style) {
    switch (style) {
        case Scene3DMarkerStyle::disc: return "disc";
        case Scene3DMarkerStyle::home: return "home";
        case Scene3DMarkerStyle::insert: return "insert";
        case Scene3DMarkerStyle::wedge: return "wedge";
    }
    // A value outside the enumerators is drawn as a disc.
    return "disc";
}

Json vehicleJson(const Scene3DVehicle& v) {
    Json o = Json::object();
    o["id"] = v.id;
    // A position has no sensible default, so a non-finite coordinate goes out as null, while
    // altitude and heading fall back to 0.
    o["lat"] = finite(v.lat);
    o["lon"] = finite(v.lon);
    o["altRelM"] = finiteOr(v.altRelM, 0);
    o["headingDeg"] = finiteOr(v.headingDeg, 0);
    o["color"] = text(cesiumColorText(v.color));
    o["selected"] = v.selected;
    o["faded"] = v.faded;
    o["label"] = text(v.label);
    return o;
}

Json markerJson(const Scene3DMarker& m) {
    Json o = Json::object();
    o["id"] = text(m.id);
    o["lat"] = finite(m.lat);
    o["lon"] = finite(m.lon);
    // Unlike a vehicle's, a marker's altitude and heading become null when not finite, which keeps
    // them distinct from a real 0.
    o["altRelM"] = finite(m.altRelM);
    o["style"] = styleName(m.style);
    o["text"] = text(m.text);
    o["sub"] = text(m.sub);
    o["color"] = text(cesiumColorText(m.color));
    o["headingDeg"] = finite(m.headingDeg);
    o["highlighted"] = m.highlighted;
    o["tappable"] = m.tappable;
    o["draggable"] = m.draggable;
    o["dropLine"] = m.dropLine;
    o["reportScreen"] = m.reportScreen;
    return o;
}

Json polylineJson(const Scene3DPolyline& p) {
    Json points = Json::array();
    for (const Scene3DPoint& point : p.points) {
        // The page gets bare triples, so the order latitude, longitude, altitude is part of the
        // protocol. A non-finite number becomes null in its place, and the triple keeps its
        // length.
        points.push_back(Json::array({finite(point.lat), finite(point.lon), finite(point.altRelM)}));
    }
    Json o = Json::object();
    o["id"] = text(p.id);
    o["points"] = std::move(points);
    o["color"] = text(cesiumColorText(p.color));
    o["width"] = finiteOr(p.width, 3);
    o["dashed"] = p.dashed;
    o["clampToGround"] = p.clampToGround;
    return o;
}

// A JSON number, or a string holding a decimal floating-point number.
std::optional<double> readDouble(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) {
        bool ok = false;
        const double value = QString::fromStdString(it->get<std::string>()).trimmed().toDouble(&ok);
        if (ok) return value;
    }
    return std::nullopt;
}

// Reads a number by the same rules as readDouble, for values that stand in an array and have no
// key.
std::optional<double> numberOf(const nlohmann::json& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        bool ok = false;
        const double number = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
        if (ok) return number;
    }
    return std::nullopt;
}

std::optional<Scene3DScreenPoint> readXy(const nlohmann::json& value) {
    // Elements after the second are ignored: [10, "20.5", 7] gives the point 10, 20.5.
    if (!value.is_array() || value.size() < 2) return std::nullopt;
    auto x = numberOf(value[0]);
    auto y = numberOf(value[1]);
    if (!x || !y) return std::nullopt;
    return Scene3DScreenPoint{*x, *y};
}

// The text form of whatever stands at the key; none when missing or null.
std::optional<QString> readId(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    // A string is taken as it is, because dump would put quotes around it; the number 7 becomes
    // the text 7 through dump.
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

}  // namespace

CesiumMessage CesiumMessage::init(double maximumScreenSpaceError) {
    // The starting view is fixed; the caller chooses the screen-space error alone.
    Json view = Json::object();
    view["lat"] = 25.03398;
    view["lon"] = 121.56446;
    view["heightM"] = 0;
    view["headingDeg"] = 0;
    view["pitchDeg"] = -35;
    view["rangeM"] = 1500;
    Json payload = Json::object();
    payload["initialView"] = std::move(view);
    // In Cesium, request render mode draws a new frame when something has changed instead of
    // continuously.
    payload["requestRenderMode"] = true;
    payload["resolutionScale"] = 1.0;
    // In Cesium a larger error allows coarser tiles, which means less to load and draw.
    payload["maximumScreenSpaceError"] = finite(maximumScreenSpaceError);
    return CesiumMessage(QStringLiteral("init"), std::move(payload));
}

CesiumMessage CesiumMessage::setCredentials(const QString& ionToken) {
    Json payload = Json::object();
    // Without a token the key is left out and the payload is an empty object, not one with an
    // empty text.
    if (!ionToken.isEmpty()) payload["ionToken"] = text(ionToken);
    return CesiumMessage(QStringLiteral("setCredentials"), std::move(payload));
}

CesiumMessage CesiumMessage::setGroundReference(const GeoCoordinate& reference) {
    Json payload = Json::object();
    payload["lat"] = finite(reference.latitude);
    payload["lon"] = finite(reference.longitude);
    return CesiumMessage(QStringLiteral("setGroundReference"), std::move(payload));
}

CesiumMessage CesiumMessage::setVehicles(const std::vector<Scene3DVehicle>& vehicles) {
    // An empty vector still gives an array, with no entries, so the page finds the key in any
    // case. Markers and polylines are sent the same way.
    Json list = Json::array();
    for (const auto& v : vehicles) list.push_back(vehicleJson(v));
    Json payload = Json::object();
    payload["vehicles"] = std::move(list);
    return CesiumMessage(QStringLiteral("setVehicles"), std::move(payload));
}

CesiumMessage CesiumMessage::setMarkers(const std::vector<Scene3DMarker>& markers) {
    Json list = Json::array();
    for (const auto& m : markers) list.push_back(markerJson(m));
    Json payload = Json::object();
    payload["markers"] = std::move(list);
    return CesiumMessage(QStringLiteral("setMarkers"), std::move(payload));
}

CesiumMessage CesiumMessage::setPolylines(const std::vector<Scene3DPolyline>& polylines) {
    Json list = Json::array();
    for (const auto& p : polylines) list.push_back(polylineJson(p));
    Json payload = Json::object();
    payload["polylines"] = std::move(list);
    return CesiumMessage(QStringLiteral("setPolylines"), std::move(payload));
}

CesiumMessage CesiumMessage::followVehicle(std::optional<int> id) {
    Json payload = Json::object();
    // The key is sent either way; null stands for following no vehicle.
    payload["id"] = id ? Json(*id) : Json(nullptr);
    return CesiumMessage(QStringLiteral("followVehicle"), std::move(payload));
}

CesiumMessage CesiumMessage::zoom(int steps) {
    Json payload = Json::object();
    payload["steps"] = steps;
    return CesiumMessage(QStringLiteral("zoom"), std::move(payload));
}

CesiumMessage::Json CesiumMessage::toJson() const {
    Json o = Json::object();
    o["type"] = text(_type);
    o["payload"] = _payload;
    return o;
}

QString CesiumMessage::script() const {
    // The && makes the script do nothing while the page has not defined kestrixMap, so a message
    // sent too early is dropped without a script error. JSON text is a valid JavaScript expression
    // and needs no further quoting. With a single arg call, a %1 inside a label is not replaced
    // again.
    return QStringLiteral("window.kestrixMap && window.kestrixMap.dispatch(%1);")
        .arg(QString::fromStdString(toJson().dump()));
}

// These names have to match the methods of CesiumPageBridge, which forwards calls under them, and
// the comparisons in cesiumEventFrom. The list is built once and lives until the program ends, so
// the reference stays valid.
const std::vector<QString>& cesiumHandlerNames() {
    static const std::vector<QString> names{
        QStringLiteral("onMapReady"),  QStringLiteral("onMapClick"),        QStringLiteral("onEntityTap"),
        QStringLiteral("onDragUpdate"), QStringLiteral("onDragEnd"), QStringLiteral("onScreenPositions"),
        QStringLiteral("onError")};
    return names;
}

bool isFatalCesiumCode(const QString& code) {
    // The codes are compared whole: a failed dispatch of init is fatal, while the same prefix with
    // another message's name is not.
    return code == QLatin1String("cesium_load_failed") || code == QLatin1String("missing_ion_token") ||
           code == QLatin1String("page_load_failed") || code == QLatin1String("dispatch_failed:init");
}

QString cesiumColorText(quint32 argb) {
    // The mask drops the alpha byte and the padding keeps six digits: 0x800000FF gives #0000FF.
    return QStringLiteral("#%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

nlohmann::json cesiumArgumentObject(const nlohmann::json& arguments) {
    // The array [{"id":"a"}] gives {"id":"a"}. Other shapes give an empty object, so that
    // cesiumEventFrom meets missing fields rather than a wrong type.
    if (arguments.is_array() && !arguments.empty() && arguments[0].is_object()) return arguments[0];
    return nlohmann::json::object();
}

std::optional<Scene3DEvent> cesiumEventFrom(const QString& handler, const nlohmann::json& args) {
    // Has its own variable so that the reference below can bind to it for the whole call when args
    // is not an object.
    const nlohmann::json empty = nlohmann::json::object();
    const nlohmann::json& a = args.is_object() ? args : empty;
    if (handler == QLatin1String("onMapClick")) {
        auto lat = readDouble(a, "lat");
        auto lon = readDouble(a, "lon");
        if (!lat || !lon) return std::nullopt;
        return Scene3DMapTapped{*lat, *lon};
    }
    if (handler == QLatin1String("onEntityTap")) {
        auto id = readId(a, "id");
        if (!id) return std::nullopt;
        // The prefix has 8 characters, so vehicle:12 gives system 12. With a tail that is no
        // integer, such as vehicle:x, the tap is dropped and not taken for a marker.
        if (id->startsWith(QLatin1String("vehicle:"))) {
            bool ok = false;
            const int systemId = id->mid(8).toInt(&ok, 10);
            if (!ok) return std::nullopt;
            return Scene3DVehicleTapped{systemId};
        }
        return Scene3DMarkerTapped{*id};
    }
    if (handler == QLatin1String("onDragUpdate")) {
        auto id = readId(a, "id");
        auto lat = readDouble(a, "lat");
        auto lon = readDouble(a, "lon");
        // A drag without a usable position is dropped whole, so a marker is not moved on half a
        // coordinate.
        if (!id || !lat || !lon) return std::nullopt;
        return Scene3DMarkerDragged{*id, *lat, *lon};
    }
    if (handler == QLatin1String("onDragEnd")) {
        auto id = readId(a, "id");
        // The end of a drag carries no position; that came with the updates before it.
        if (!id) return std::nullopt;
        return Scene3DMarkerDragEnded{*id};
    }
    if (handler == QLatin1String("onScreenPositions")) {
        auto it = a.find("positions");
        if (it == a.end() || !it->is_object()) return std::nullopt;
        Scene3DScreenPositions event;
        for (auto entry = it->begin(); entry != it->end(); ++entry) {
            // An entry that is not a pair of numbers keeps its key without a point:
            // {"a":[10,20],"b":null} gives a point for a and none for b.
            event.positions[QString::fromStdString(entry.key())] = readXy(entry.value());
        }
        return event;
    }
    if (handler == QLatin1String("onError")) {
        // An error is reported even when its fields are missing: the code becomes unknown, which
        // is not fatal, and the message stays empty.
        const QString code = readId(a, "code").value_or(QStringLiteral("unknown"));
        const QString message = readId(a, "message").value_or(QString());
        return Scene3DFailed{code, message, isFatalCesiumCode(code)};
    }
    // onMapReady ends here as well, since it makes no scene event, together with names that are
    // not known.
    return std::nullopt;
}

}  // namespace kestrix
