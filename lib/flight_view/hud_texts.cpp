/*
 * Turns the position, GPS state and flight mode of a vehicle into display strings. The functions
 * keep no state, and missing data gives a placeholder or a fixed label, so callers may pass a null
 * vehicle or an empty position.
 */
#include "flight_view/hud_texts.h"

#include <cmath>

#include "flight_view/readout_format.h"

namespace kestrix {

namespace {

// The sign moves into the letter: -25.5 with N and S gives "25.500000° S". Zero takes the positive
// letter.
QString hemisphereLine(double degrees, QChar positive, QChar negative) {
    // std::abs turns -0.0 into 0.0, so a zero of either sign prints as 0.000000.
    return toFixed(std::abs(degrees), 6) + QStringLiteral("° ") + (degrees >= 0 ? positive : negative);
}

}  // namespace

QString formatCoordinates(const std::optional<GeoPosition>& position) {
    if (!position || !std::isfinite(position->latitude) || !std::isfinite(position->longitude))
        return kNoValue;
    return hemisphereLine(position->latitude, u'N', u'S') + u'\n' +
           hemisphereLine(position->longitude, u'E', u'W');
}

QString gpsFixLabel(const DroneStatus* vehicle) {
    if (!vehicle) return QStringLiteral("GPS · 未連線");
    // Tested before the fix quality, so a vehicle without a position reads as having no fix
    // whatever quality it reports.
    if (!vehicle->position) return QStringLiteral("GPS · 未定位");
    switch (vehicle->gnss.fixQuality) {
        case GpsFixQuality::twoD:
            return QStringLiteral("GPS · 2D定位");
        case GpsFixQuality::threeD:
            return QStringLiteral("GPS · 3D定位");
        case GpsFixQuality::rtkFloat:
            return QStringLiteral("GPS · RTK浮點");
        case GpsFixQuality::rtkFixed:
            return QStringLiteral("GPS · RTK固定");
        case GpsFixQuality::none:
        case GpsFixQuality::unknown:
            break;
    }
    return QStringLiteral("GPS · 已定位");
}

QString flightModeLabel(const DroneStatus* vehicle, bool guidedFlightUnderway) {
    if (!vehicle) return kNoValue;
    const QString name = vehicle->flightMode.isEmpty() ? kNoValue : vehicle->flightMode;
    // An empty mode has already become kNoValue here and stays so during a guided flight.
    if (guidedFlightUnderway && (name == u"HOLD" || name == u"LOITER")) return QStringLiteral("GUIDE");
    return name;
}

}  // namespace kestrix
