/*
 * Follows instrument values from telemetry to the screen. instrumentReadingsOf() turns a vehicle's
 * status into optional readings and drops values that are not finite, SixPackInstruments turns
 * readings into captions and readout texts, and the overlay feeds it from the selected vehicle.
 * The tape ticks and painters are tested directly with degenerate sizes and values, because they
 * must stay bounded whatever they are given.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <limits>
#include <vector>

#include "flight_view/flight_instrument_readings.h"
#include "flight_view/flight_instruments.h"
#include "flight_view/flight_instruments_overlay.h"
#include "flight_view/instrument_painters.h"
#include "flight_view/six_pack_instruments.h"
#include "telemetry_fixture.h"

namespace kestrix {
namespace {

using testing_support::FakeTelemetry;
using testing_support::flyingVehicle;
using testing_support::stateWith;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Attitude is held in radians, so tests written in degrees multiply by this.
constexpr double kDegree = M_PI / 180.0;

// Collects the callback's ticks into a list. The arguments are the tape's height, the value at the
// marker, the span shown and the step between ticks.
std::vector<TapeTick> ticksOf(double h, double v, double s, double d) {
    std::vector<TapeTick> ticks;
    forEachTapeTick(h, v, s, d, [&](const TapeTick& t) { ticks.push_back(t); });
    return ticks;
}

TEST(InstrumentTapeTest, StandingStillShowsLabelsMinusThirtyToThirtyAroundTheMarker) {
    const auto ticks = ticksOf(60, 0, 60, 2);
    std::vector<long long> labels;
    for (const TapeTick& t : ticks) {
        if (t.major) labels.push_back(t.label);
    }
    EXPECT_EQ(labels, (std::vector<long long>{-30, -20, -10, 0, 10, 20, 30}));
    // A span of 60 with a step of 2 gives 60 / 2 + 1 = 31 ticks, both ends included.
    EXPECT_EQ(ticks.size(), 31u);  // every 2 km/h from -30 to 30
    // Higher values lie higher; zero sits on the marker line.
    EXPECT_DOUBLE_EQ(ticks.front().y, 60.0);
    // With 60 units over a height of 60, one unit is one pixel: -30 lies at y = 60, 0 at 30 and 30
    // at y = 0.
    EXPECT_DOUBLE_EQ(ticks.back().y, 0.0);
    for (const TapeTick& t : ticks) {
        if (t.major && t.label == 0) {
            EXPECT_DOUBLE_EQ(t.y, 30.0);
        }
    }
}

TEST(InstrumentTapeTest, DegenerateInputsGiveNoTicksAndHugeValuesStayBounded) {
    // Height, span and step are set to zero in turn, then the value to NaN; each alone must be
    // enough to give no ticks.
    EXPECT_TRUE(ticksOf(0, 10, 60, 2).empty());
    EXPECT_TRUE(ticksOf(60, 10, 0, 2).empty());
    EXPECT_TRUE(ticksOf(60, 10, 60, 0).empty());
    EXPECT_TRUE(ticksOf(60, kNaN, 60, 2).empty());
    // A tiny step or a value far out of range must not run away.
    EXPECT_LE(ticksOf(60, 1e300, 60, 2).size(), 32u);
    // 60 / 1e-300 would ask for about 6e301 ticks, so such a step is refused outright. At 1e300
    // above the danger is different: adding 2 to a double that large does not change it, and a
    // loop counting that way would never end.
    EXPECT_TRUE(ticksOf(60, 5, 60, 1e-300).empty());
}

TEST(InstrumentPaintersTest, EmptyRectanglesDrawNothing) {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The copy shares its pixels only until something paints on the image, so it keeps the blank
    // state for the comparison.
    const QImage blank = image;
    QPainter painter(&image);
    // Zero width, zero height and negative sizes all count as empty.
    for (QSizeF size : {QSizeF(0, 40), QSizeF(40, 0), QSizeF(-5, -5)}) {
        paintInstrumentTape(painter, size, 12.0, 60, 2);
        paintAttitude(painter, size, 0.2, 0.1);
        paintHeadingArc(painter, size, 90.0);
        paintBank(painter, size, 0.3);
        paintSlip(painter, size);
        paintClimbScale(painter, size, 2.0);
    }
    // The painter has to be finished before the image is compared.
    painter.end();
    EXPECT_EQ(image, blank);
}

TEST(InstrumentReadingsTest, SelectedVehicleReadingsWithNonFiniteValuesMissing) {
    // No selected vehicle is passed as a null pointer and gives readings with every value missing.
    EXPECT_EQ(instrumentReadingsOf(nullptr), FlightInstrumentReadings{});

    DroneStatus status = flyingVehicle(1);
    const auto readings = instrumentReadingsOf(&status);
    EXPECT_EQ(readings.airspeed, 12.3);
    EXPECT_EQ(readings.groundspeed, 11.6);
    EXPECT_EQ(readings.altitude, 52.4);
    EXPECT_EQ(readings.heading, 87.4);
    EXPECT_EQ(readings.climb, 1.8);
    EXPECT_DOUBLE_EQ(*readings.roll, 12.0 * kDegree);
    EXPECT_DOUBLE_EQ(*readings.pitch, 4.0 * kDegree);

    // Each reading is judged by itself. NaN and infinity become missing, a bad pitch leaves the
    // roll in place, and the altitude goes together with the position it is read from.
    status.airspeed = kNaN;
    status.heading = kInf;
    status.attitude->pitch = kNaN;
    status.position.reset();
    const auto partial = instrumentReadingsOf(&status);
    EXPECT_FALSE(partial.airspeed);
    EXPECT_FALSE(partial.heading);
    EXPECT_FALSE(partial.altitude);
    EXPECT_TRUE(partial.roll);
    EXPECT_FALSE(partial.pitch);
    // NaN never makes two equal readings unequal.
    EXPECT_EQ(partial, instrumentReadingsOf(&status));
}

TEST(SixPackTest, NoVehicleShowsDashesAndTheGroundspeedCaption) {
    SixPackInstruments six;
    six.setReadings({});
    EXPECT_EQ(six.airspeed()->caption(), "地速");
    EXPECT_EQ(six.airspeed()->readoutText(), "—");
    EXPECT_EQ(six.altitude()->readoutText(), "—");
    EXPECT_EQ(six.attitude()->readoutText(), "—");
    EXPECT_EQ(six.heading()->readoutText(), "—");
    EXPECT_EQ(six.verticalSpeed()->readoutText(), "—");
}

TEST(SixPackTest, ReadoutsOfAFlyingVehicle) {
    SixPackInstruments six;
    DroneStatus status = flyingVehicle(1);
    status.attitude->roll = 90 * kDegree;
    // Rounds to zero at one decimal, and the readout must then show no minus sign.
    status.climbRate = -0.04;
    // Rounds to 360, which has to wrap to 000.
    status.heading = 359.6;
    six.setReadings(instrumentReadingsOf(&status));
    EXPECT_EQ(six.airspeed()->caption(), "空速");
    // 12.3 m/s times 3.6 is 44.28 km/h, shown as 44.3.
    EXPECT_EQ(six.airspeed()->readoutText(), "44.3 km/h\n12.3 m/s");
    EXPECT_EQ(six.altitude()->readoutText(), "52 m");
    EXPECT_EQ(six.attitude()->readoutText(), "R +90°  P +4°");
    EXPECT_EQ(six.heading()->readoutText(), "000°");
    EXPECT_EQ(six.verticalSpeed()->readoutText(), "0.0 m/s");

    status.climbRate = 12;
    six.setReadings(instrumentReadingsOf(&status));
    EXPECT_EQ(six.verticalSpeed()->readoutText(), "+12.0 m/s");
}

TEST(SixPackTest, GroundspeedStandsInForAMissingAirspeedAndPitchIsNeededForAttitude) {
    SixPackInstruments six;
    FlightInstrumentReadings readings;
    // Set directly, past the filter in instrumentReadingsOf(), so the dial itself must treat NaN
    // as missing. It then falls back to the groundspeed and changes its caption: 5.0 m/s is 18.0
    // km/h.
    readings.airspeed = kNaN;
    readings.groundspeed = 5.0;
    readings.roll = 0.3;
    six.setReadings(readings);
    EXPECT_EQ(six.airspeed()->caption(), "地速");
    EXPECT_EQ(six.airspeed()->readoutText(), "18.0 km/h\n5.0 m/s");
    EXPECT_EQ(six.airspeed()->shownSpeed(), 5.0);
    // Roll is present but pitch is not, and half an attitude is not shown.
    EXPECT_EQ(six.attitude()->readoutText(), "—");
}

TEST(FlightInstrumentsOverlayTest, FollowsTheSelectedVehicleOnly) {
    FakeTelemetry telemetry;
    DroneStatus one = flyingVehicle(1);
    DroneStatus two = flyingVehicle(2);
    two.heading = 200;
    // Pushed before the overlay exists, so the overlay must read the current state when it is
    // built and not wait for the next change.
    telemetry.push(stateWith({{1, one}, {2, two}}, 1));
    FlightInstrumentsOverlay overlay(telemetry);
    EXPECT_EQ(overlay.size(), QSize(300, 200));
    EXPECT_EQ(overlay.instruments()->readings().heading, 87.4);

    // Only the unselected vehicle changes, so the readings must stay at vehicle 1's 87.4.
    two.heading = 210;
    telemetry.push(stateWith({{1, one}, {2, two}}, 1));
    EXPECT_EQ(overlay.instruments()->readings().heading, 87.4);

    // Nothing but the selection changes here, and that alone must switch to vehicle 2's latest
    // heading.
    telemetry.push(stateWith({{1, one}, {2, two}}, 2));
    EXPECT_EQ(overlay.instruments()->readings().heading, 210);

    // Without a selection the old readings are cleared, not kept.
    telemetry.push(stateWith({{1, one}, {2, two}}, std::nullopt));
    EXPECT_EQ(overlay.instruments()->readings(), FlightInstrumentReadings{});
}

}  // namespace
}  // namespace kestrix
