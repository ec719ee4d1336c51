/*
 * Solves the two classic geodesic problems on the WGS-84 ellipsoid, distance between two points
 * and destination from a start, plus a simpler bearing on a sphere. Both ellipsoid functions move
 * the latitudes onto an auxiliary sphere, iterate on an angle until it settles, and then correct
 * for the flattening with the series A and B. Angles are radians inside and degrees at the
 * interface. The functions share nothing but the constants.
 */
#include "mission/geodesy.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace kestrix {

namespace {

constexpr double kA = 6378137.0;
constexpr double kF = 1.0 / 298.257223563;
// The polar semi-axis, derived so that it cannot drift from the other two constants.
constexpr double kB = kA * (1.0 - kF);
constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;
constexpr int kMaxIterations = 200;

}  // namespace

double vincentyDistanceM(const GeoCoordinate& from, const GeoCoordinate& to) {
    const double phi1 = from.latitude * kDegToRad;
    const double phi2 = to.latitude * kDegToRad;
    // The difference may exceed 180 degrees, as from 179.9 to -179.9, which gives -359.8. That
    // does no harm because sigma depends on lambda through sin and cos alone.
    const double L = (to.longitude - from.longitude) * kDegToRad;

    // U is the reduced latitude. Taking cos and sin from its tangent avoids an atan; cosU1 is
    // never negative, which fits latitudes from -90 to 90.
    const double tanU1 = (1.0 - kF) * std::tan(phi1);
    const double cosU1 = 1.0 / std::sqrt(1.0 + tanU1 * tanU1);
    const double sinU1 = tanU1 * cosU1;
    const double tanU2 = (1.0 - kF) * std::tan(phi2);
    const double cosU2 = 1.0 / std::sqrt(1.0 + tanU2 * tanU2);
    const double sinU2 = tanU2 * cosU2;

    // Lambda is the longitude difference on the auxiliary sphere. It starts at the real difference
    // L, and each pass corrects it with the arc sigma it leads to.
    double lambda = L;
    double sinSigma = 0.0;
    double cosSigma = 0.0;
    double sigma = 0.0;
    double cosSqAlpha = 0.0;
    double cos2SigmaM = 0.0;
    bool converged = false;
    for (int i = 0; i < kMaxIterations; ++i) {
        const double sinLambda = std::sin(lambda);
        const double cosLambda = std::cos(lambda);
        const double a = cosU2 * sinLambda;
        const double b = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
        sinSigma = std::sqrt(a * a + b * b);
        // Coincident points end here, before the division by sinSigma below.
        if (sinSigma == 0.0) {
            return 0.0;
        }
        cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
        sigma = std::atan2(sinSigma, cosSigma);
        const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
        cosSqAlpha = 1.0 - sinAlpha * sinAlpha;
        // On the equator cos^2(alpha) is 0 and the term vanishes.
        cos2SigmaM = cosSqAlpha != 0.0 ? cosSigma - 2.0 * sinU1 * sinU2 / cosSqAlpha : 0.0;
        const double C = kF / 16.0 * cosSqAlpha * (4.0 + kF * (4.0 - 3.0 * cosSqAlpha));
        const double previous = lambda;
        lambda = L + (1.0 - C) * kF * sinAlpha *
                         (sigma + C * sinSigma * (cos2SigmaM + C * cosSigma * (-1.0 + 2.0 * cos2SigmaM * cos2SigmaM)));
        // The tolerance is in radians; on the earth's surface 1e-12 is a few thousandths of a
        // millimetre. NaN input never meets it, so it runs through all passes and returns NaN as
        // well.
        if (std::abs(lambda - previous) <= 1e-12) {
            converged = true;
            break;
        }
    }
    if (!converged) {
        return std::numeric_limits<double>::quiet_NaN();
    }

    const double uSq = cosSqAlpha * (kA * kA - kB * kB) / (kB * kB);
    const double A = 1.0 + uSq / 16384.0 * (4096.0 + uSq * (-768.0 + uSq * (320.0 - 175.0 * uSq)));
    const double B = uSq / 1024.0 * (256.0 + uSq * (-128.0 + uSq * (74.0 - 47.0 * uSq)));
    const double deltaSigma =
        B * sinSigma *
        (cos2SigmaM + B / 4.0 *
                          (cosSigma * (-1.0 + 2.0 * cos2SigmaM * cos2SigmaM) -
                           B / 6.0 * cos2SigmaM * (-3.0 + 4.0 * sinSigma * sinSigma) *
                               (-3.0 + 4.0 * cos2SigmaM * cos2SigmaM)));
    // Along the equator from longitude 0 to 1, cosSqAlpha is 0, so A is 1 and deltaSigma 0. Lambda
    // settles at L / (1 - kF), and kB times that is kA * L, about 111319.49 m.
    return kB * A * (sigma - deltaSigma);
}

GeoCoordinate vincentyDestination(const GeoCoordinate& from, double distanceM, double bearingDeg) {
    const double phi1 = from.latitude * kDegToRad;
    // The bearing is used through its sin and cos alone, so -90 and 270 give the same point.
    const double alpha1 = bearingDeg * kDegToRad;
    const double sinAlpha1 = std::sin(alpha1);
    const double cosAlpha1 = std::cos(alpha1);

    const double tanU1 = (1.0 - kF) * std::tan(phi1);
    const double cosU1 = 1.0 / std::sqrt(1.0 + tanU1 * tanU1);
    const double sinU1 = tanU1 * cosU1;
    // The arc from the point where the geodesic crosses the equator to the start. cos2SigmaM needs
    // it to find the middle of the line.
    const double sigma1 = std::atan2(tanU1, cosAlpha1);
    const double sinAlpha = cosU1 * sinAlpha1;
    const double cosSqAlpha = 1.0 - sinAlpha * sinAlpha;
    const double uSq = cosSqAlpha * (kA * kA - kB * kB) / (kB * kB);
    const double A = 1.0 + uSq / 16384.0 * (4096.0 + uSq * (-768.0 + uSq * (320.0 - 175.0 * uSq)));
    const double B = uSq / 1024.0 * (256.0 + uSq * (-128.0 + uSq * (74.0 - 47.0 * uSq)));

    // The first guess leaves out deltaSigma, which itself depends on sigma; the loop feeds it
    // back. If the passes run out, the last sigma is used, unlike in vincentyDistanceM, which
    // returns NaN.
    double sigma = distanceM / (kB * A);
    double sinSigma = 0.0;
    double cosSigma = 0.0;
    double cos2SigmaM = 0.0;
    for (int i = 0; i < kMaxIterations; ++i) {
        cos2SigmaM = std::cos(2.0 * sigma1 + sigma);
        sinSigma = std::sin(sigma);
        cosSigma = std::cos(sigma);
        const double deltaSigma =
            B * sinSigma *
            (cos2SigmaM + B / 4.0 *
                              (cosSigma * (-1.0 + 2.0 * cos2SigmaM * cos2SigmaM) -
                               B / 6.0 * cos2SigmaM * (-3.0 + 4.0 * sinSigma * sinSigma) *
                                   (-3.0 + 4.0 * cos2SigmaM * cos2SigmaM)));
        const double previous = sigma;
        sigma = distanceM / (kB * A) + deltaSigma;
        if (std::abs(sigma - previous) <= 1e-12) {
            break;
        }
    }
    // Inside the loop these were computed from the sigma before the last update, so they are taken
    // again for the final one.
    cos2SigmaM = std::cos(2.0 * sigma1 + sigma);
    sinSigma = std::sin(sigma);
    cosSigma = std::cos(sigma);

    const double x = sinU1 * sinSigma - cosU1 * cosSigma * cosAlpha1;
    // With a distance of 0, sigma is 0 and this reduces to atan2(sinU1, (1 - kF) * cosU1), which
    // gives back the start latitude.
    const double phi2 = std::atan2(sinU1 * cosSigma + cosU1 * sinSigma * cosAlpha1,
                                   (1.0 - kF) * std::sqrt(sinAlpha * sinAlpha + x * x));
    const double lambda =
        std::atan2(sinSigma * sinAlpha1, cosU1 * cosSigma - sinU1 * sinSigma * cosAlpha1);
    const double C = kF / 16.0 * cosSqAlpha * (4.0 + kF * (4.0 - 3.0 * cosSqAlpha));
    const double L = lambda - (1.0 - C) * kF * sinAlpha *
                                  (sigma + C * sinSigma *
                                               (cos2SigmaM + C * cosSigma * (-1.0 + 2.0 * cos2SigmaM * cos2SigmaM)));
    double lon2 = from.longitude + L * kRadToDeg;
    // Keep the longitude in -180..180 when the offset crosses the antimeridian.
    lon2 = std::remainder(lon2, 360.0);
    return GeoCoordinate{phi2 * kRadToDeg, lon2};
}

double initialBearingDeg(const GeoCoordinate& from, const GeoCoordinate& to) {
    const double phi1 = from.latitude * kDegToRad;
    const double phi2 = to.latitude * kDegToRad;
    const double dLambda = (to.longitude - from.longitude) * kDegToRad;
    // Geodetic latitudes go in without reduction, so the result can differ slightly from the
    // ellipsoid's azimuth. From (0, 0) to (0, 1) it is atan2(sin 1°, 0), which is 90; to (0, -1)
    // it is -90.
    return std::atan2(std::sin(dLambda), std::cos(phi1) * std::tan(phi2) - std::sin(phi1) * std::cos(dLambda)) *
           kRadToDeg;
}

}  // namespace kestrix
