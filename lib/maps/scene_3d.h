/*
 * Plain value types in two groups: descriptions of what to show, and events gathered in one
 * variant. Each struct has a defaulted equality that compares every field, so two states can be
 * checked for a difference directly. Numbers are compared exactly, without a tolerance, and a NaN
 * makes a value unequal even to itself.
 */
#pragma once

#include <QString>
#include <map>
#include <optional>
#include <variant>
#include <vector>

// What the rest of the application tells the 3D globe, and what the globe tells back.

namespace kestrix {

struct Scene3DVehicle {
    int id = 0;
    double lat = 0.0;
    double lon = 0.0;
    double altRelM = 0.0;
    double headingDeg = 0.0;
    quint32 color = 0;
    bool selected = false;
    bool faded = false;
    // No label and an empty label are different values and compare unequal.
    std::optional<QString> label;

    bool operator==(const Scene3DVehicle&) const = default;
};

enum class Scene3DMarkerStyle { disc, home, insert, wedge };

// The altitude, sub text and heading are optional, so an absent one stays distinct from 0 or an
// empty string.
struct Scene3DMarker {
    QString id;
    double lat = 0.0;
    double lon = 0.0;
    std::optional<double> altRelM;
    Scene3DMarkerStyle style = Scene3DMarkerStyle::disc;
    QString text;
    std::optional<QString> sub;
    quint32 color = 0;
    std::optional<double> headingDeg;
    bool highlighted = false;
    bool tappable = false;
    bool draggable = false;
    bool dropLine = false;
    bool reportScreen = false;

    bool operator==(const Scene3DMarker&) const = default;
};

struct Scene3DPoint {
    double lat = 0.0;
    double lon = 0.0;
    std::optional<double> altRelM;

    bool operator==(const Scene3DPoint&) const = default;
};

// Equality depends on the order of the points: the same path reversed is a different polyline.
struct Scene3DPolyline {
    QString id;
    std::vector<Scene3DPoint> points;
    quint32 color = 0;
    double width = 0.0;
    bool dashed = false;
    bool clampToGround = false;

    bool operator==(const Scene3DPolyline&) const = default;
};

struct Scene3DScreenPoint {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const Scene3DScreenPoint&) const = default;
};

// Carries no data, so any two are equal. As the variant's first alternative it is also what a
// default-constructed Scene3DEvent holds.
struct Scene3DReady {
    bool operator==(const Scene3DReady&) const = default;
};
struct Scene3DMapTapped {
    double lat = 0.0;
    double lon = 0.0;
    bool operator==(const Scene3DMapTapped&) const = default;
};
struct Scene3DVehicleTapped {
    int id = 0;
    bool operator==(const Scene3DVehicleTapped&) const = default;
};
struct Scene3DMarkerTapped {
    QString id;
    bool operator==(const Scene3DMarkerTapped&) const = default;
};
struct Scene3DMarkerDragged {
    QString id;
    double lat = 0.0;
    double lon = 0.0;
    bool operator==(const Scene3DMarkerDragged&) const = default;
};
struct Scene3DMarkerDragEnded {
    QString id;
    bool operator==(const Scene3DMarkerDragEnded&) const = default;
};
// An id that is missing from the map and an id mapped to none compare as different. Each id
// appears at most once.
struct Scene3DScreenPositions {
    // Marker id to its position in the web view's logical pixels, or none when not placed.
    std::map<QString, std::optional<Scene3DScreenPoint>> positions;
    bool operator==(const Scene3DScreenPositions&) const = default;
};
struct Scene3DFailed {
    QString code;
    QString message;
    bool fatal = false;
    bool operator==(const Scene3DFailed&) const = default;
};

using Scene3DEvent = std::variant<Scene3DReady, Scene3DMapTapped, Scene3DVehicleTapped, Scene3DMarkerTapped,
                                  Scene3DMarkerDragged, Scene3DMarkerDragEnded, Scene3DScreenPositions, Scene3DFailed>;

}  // namespace kestrix
