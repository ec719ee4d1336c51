#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "maps/scene_3d.h"
#include "mission/geo_coordinate.h"

// The JSON messages the application sends to the globe page, and the page's named calls
// turned back into scene events.

namespace kestrix {

class CesiumMessage {
  public:
    using Json = nlohmann::ordered_json;

    static CesiumMessage init(double maximumScreenSpaceError);
    static CesiumMessage setCredentials(const QString& ionToken);
    static CesiumMessage setGroundReference(const GeoCoordinate& reference);
    static CesiumMessage setVehicles(const std::vector<Scene3DVehicle>& vehicles);
    static CesiumMessage setMarkers(const std::vector<Scene3DMarker>& markers);
    static CesiumMessage setPolylines(const std::vector<Scene3DPolyline>& polylines);
    static CesiumMessage followVehicle(std::optional<int> id);
    static CesiumMessage zoom(int steps);

    const QString& type() const { return _type; }
    const Json& payload() const { return _payload; }
    Json toJson() const;
    // The one-line script that hands the message to the page.
    QString script() const;

  private:
    CesiumMessage(QString type, Json payload) : _type(std::move(type)), _payload(std::move(payload)) {}
    QString _type;
    Json _payload;
};

// The seven page calls, in the order they are registered.
const std::vector<QString>& cesiumHandlerNames();

// Fatal codes end the globe; every other failure is only logged.
bool isFatalCesiumCode(const QString& code);

// "#RRGGBB" of an ARGB colour; the alpha byte is dropped.
QString cesiumColorText(quint32 argb);

// A page call as an event; none for onMapReady (the scene's own) and for malformed calls.
std::optional<Scene3DEvent> cesiumEventFrom(const QString& handler, const nlohmann::json& arguments);

// The argument object of a page call: its first argument when that is an object, else empty.
nlohmann::json cesiumArgumentObject(const nlohmann::json& arguments);

}  // namespace kestrix
