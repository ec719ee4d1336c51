/*
 * Checks the text that flight readouts show: headings, signed and plain fixed-point values,
 * angles, coordinates, the GPS caption and the flight mode label. Each case passes a value in and
 * compares the whole returned string, so units, degree signs and line breaks count as well. A
 * value that is missing or not finite is expected to read as a dash. The cases share no state and
 * can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "flight_view/hud_texts.h"
#include "flight_view/readout_format.h"

namespace kestrix {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ReadoutFormatTest, HeadingReadsAsThreeDigitCompassDegrees) {
    // Rounding must come before the last wrap: 359.6 rounds to 360, which has to read 000 and not
    // 360, while 359.4 stays at 359. Negative input wraps upwards, so -10 gives 350.
    const struct {
        double degrees;
        const char* text;
    } cases[] = {
        {359.6, "000°"}, {-10, "350°"},   {5.4, "005°"},           {270, "270°"},    {0, "000°"},
        {359.4, "359°"}, {720.2, "000°"}, {-0.0000000001, "000°"}, {-359.6, "000°"}, {1e300, "000°"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatHeadingDegrees(c.degrees), QString::fromUtf8(c.text)) << c.degrees;
    }
    EXPECT_EQ(formatHeadingDegrees(kNaN), "—");
    EXPECT_EQ(formatHeadingDegrees(-kInf), "—");
}

TEST(ReadoutFormatTest, SignedValuesDropTheMinusOfZeroAndMarkPositives) {
    EXPECT_EQ(formatSigned(-0.04), "0.0");
    EXPECT_EQ(formatSigned(-0.0), "0.0");
    EXPECT_EQ(formatSigned(0.04), "0.0");
    EXPECT_EQ(formatSigned(12), "+12.0");
    // A tie goes away from zero, and the minus survives because the rounded value is not zero. At
    // -0.04 the rounded value is zero, so the sign goes.
    EXPECT_EQ(formatSigned(-3.25), "-3.3");
    EXPECT_EQ(formatSigned(-0.06), "-0.1");
    EXPECT_EQ(formatSigned(kNaN), "—");

    EXPECT_EQ(climbReadout(-0.04), "0.0 m/s");
    EXPECT_EQ(climbReadout(12), "+12.0 m/s");
    EXPECT_EQ(climbReadout(std::nullopt), "—");
    EXPECT_EQ(climbReadout(kInf), "—");
    EXPECT_EQ(airspeedReadout(12.345), "12.3 m/s");
    EXPECT_EQ(airspeedReadout(kNaN), "—");
    EXPECT_EQ(airspeedReadout(std::nullopt), "—");
    // On the ground a reading a hair below zero is no negative value.
    EXPECT_EQ(fixedReadout(-0.04, 1, u" m"), "0.0 m");
    EXPECT_EQ(fixedReadout(-0.0, 1, u" m"), "0.0 m");
    EXPECT_EQ(fixedReadout(-0.06, 1, u" m"), "-0.1 m");
}

TEST(ReadoutFormatTest, FixedPointRoundsTiesAwayFromZero) {
    // Ties are judged on the stored double: 0.15 lies just below the tie and gives 0.1, 0.05 lies
    // just above and gives 0.1 too. Unlike formatSigned, toFixed keeps the minus of -0.04, yet
    // -0.0 itself prints without one.
    const struct {
        double x;
        int decimals;
        const char* text;
    } cases[] = {
        {-3.25, 1, "-3.3"},
        {3.25, 1, "3.3"},
        {2.5, 0, "3"},
        {0.05, 1, "0.1"},
        {0.15, 1, "0.1"},
        {9.96, 1, "10.0"},
        {-0.04, 1, "-0.0"},
        {-0.0, 1, "0.0"},
        {99.95, 1, "100.0"},
        {121.25, 6, "121.250000"},
        {1e21, 1, "1000000000000000000000.0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toFixed(c.x, c.decimals), QString::fromUtf8(c.text)) << c.x;
    }
    EXPECT_EQ(toFixed(kNaN, 1), "—");
}

TEST(ReadoutFormatTest, SignedDegreesRoundHalfAwayFromZero) {
    // The formatter takes radians and prints whole degrees, hence the factor.
    const double degree = M_PI / 180.0;
    EXPECT_EQ(formatSignedDegrees(0), "0°");
    EXPECT_EQ(formatSignedDegrees(-5 * degree), "-5°");
    EXPECT_EQ(formatSignedDegrees(12 * degree), "+12°");
    EXPECT_EQ(formatSignedDegrees(90 * degree), "+90°");
    EXPECT_EQ(formatSignedDegrees(0.5 * degree), "+1°");
    EXPECT_EQ(formatSignedDegrees(-0.5 * degree), "-1°");
    EXPECT_EQ(formatSignedDegrees(-0.2 * degree), "0°");
    // Out of any sensible range still formats without undefined conversions.
    EXPECT_FALSE(formatSignedDegrees(1e300).isEmpty());
    EXPECT_EQ(formatSignedDegrees(kNaN), "—");
}

TEST(ReadoutFormatTest, CoordinatesNameTheirHemisphere) {
    EXPECT_EQ(formatCoordinates(GeoPosition{-25.5, 121.25, 0}), "25.500000° S\n121.250000° E");
    // Zero counts as north and east, and a negative zero must not turn the longitude into west.
    EXPECT_EQ(formatCoordinates(GeoPosition{24.1, -0.0, 0}), "24.100000° N\n0.000000° E");
    EXPECT_EQ(formatCoordinates(GeoPosition{0.0, -73.9857, 0}), "0.000000° N\n73.985700° W");
    EXPECT_EQ(formatCoordinates(std::nullopt), "—");
}

TEST(ReadoutFormatTest, GpsCaptionAndFlightModeLabel) {
    DroneStatus status;
    EXPECT_EQ(gpsFixLabel(nullptr), "GPS · 未連線");
    // Fix quality alone is not enough: without a position the caption still says there is no fix.
    // The reverse, a position with quality none, gives the general caption at the end.
    status.gnss.fixQuality = GpsFixQuality::threeD;
    EXPECT_EQ(gpsFixLabel(&status), "GPS · 未定位");
    status.position = GeoPosition{1, 2, 3};
    EXPECT_EQ(gpsFixLabel(&status), "GPS · 3D定位");
    status.gnss.fixQuality = GpsFixQuality::rtkFixed;
    EXPECT_EQ(gpsFixLabel(&status), "GPS · RTK固定");
    status.gnss.fixQuality = GpsFixQuality::none;
    EXPECT_EQ(gpsFixLabel(&status), "GPS · 已定位");

    EXPECT_EQ(flightModeLabel(nullptr, false), "—");
    status.flightMode = "LOITER";
    EXPECT_EQ(flightModeLabel(&status, false), "LOITER");
    // The flag replaces LOITER and HOLD by GUIDE, but leaves MISSION as reported.
    EXPECT_EQ(flightModeLabel(&status, true), "GUIDE");
    status.flightMode = "HOLD";
    EXPECT_EQ(flightModeLabel(&status, true), "GUIDE");
    status.flightMode = "MISSION";
    EXPECT_EQ(flightModeLabel(&status, true), "MISSION");
    status.flightMode = "";
    EXPECT_EQ(flightModeLabel(&status, false), "—");
}

}  // namespace
}  // namespace kestrix
