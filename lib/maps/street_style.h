#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "maps/mvt_tile.h"

namespace kestrix {

// The street style document is no usable style.
class StreetStyleError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A number that may change with the zoom: linear between stops, held beyond the ends.
struct StyleNumber {
    double value = 0;
    std::vector<std::pair<double, double>> stops;
    double at(double zoom) const;
};

// A feature filter in the classic form: all / any / == / != / in / !in, on a property or on
// "$type".
struct StyleFilter {
    enum class Op { always, all, any, equal, notEqual, in, notIn };
    Op op = Op::always;
    std::string key;
    std::vector<MvtValue> values;
    std::vector<StyleFilter> children;
    bool matches(const MvtLayer& layer, const MvtFeature& feature) const;
};

struct StyleLayer {
    enum class Type { background, fill, line, symbol };
    QString id;
    Type type = Type::fill;
    std::string sourceLayer;
    double minZoom = 0;
    double maxZoom = 24;
    StyleFilter filter;
    QColor color;
    StyleNumber opacity{1, {}};
    StyleNumber width{1, {}};
    // Symbols: the first of these properties that a feature has is its label.
    std::vector<std::string> textKeys;
    StyleNumber textSize{16, {}};
    QColor haloColor;
    double haloWidth = 0;

    bool shownAt(double zoom) const { return zoom >= minZoom && zoom < maxZoom; }
};

// The parsed street style: the layers, bottom first, that read the source "protomaps".
struct StreetStyle {
    static constexpr const char* kSourceName = "protomaps";
    std::vector<StyleLayer> layers;
};

using StyleLogger = std::function<void(const QString&)>;

inline constexpr const char* kStreetStyleAsset = "assets/map_styles/osm_light_zh_hant.json";

// Reads the style; whatever our renderer does not draw is skipped and told to the logger.
// Throws StreetStyleError when the text is no JSON object.
std::shared_ptr<const StreetStyle> parseOsmStreetTheme(const QByteArray& json, const StyleLogger& logger = {});

// The style asset, read and parsed once per process on a worker; later calls share the result,
// also a failure (thrown as StreetStyleError).
QCoro::Task<std::shared_ptr<const StreetStyle>> loadOsmStreetTheme();

}  // namespace kestrix
