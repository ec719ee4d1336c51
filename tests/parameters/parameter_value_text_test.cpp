// How parameter values are written for the operator.
#include <gtest/gtest.h>

#include "printers.h"

#include <cmath>
#include <limits>

#include "parameters/parameter_value_text.h"

namespace kestrix {
namespace {

// Accepts places outside the usable range, which the tests with 13 and -1 need.
ParameterMeta places(int d) {
    ParameterMeta meta;
    meta.name = QStringLiteral("A");
    meta.decimalPlaces = d;
    return meta;
}

TEST(ParameterValueText, IntegerTypesRoundHalfAwayFromZeroWhateverThePlaces) {
    const ParameterMeta two = places(2);
    // The two decimal places are ignored for an integer type; otherwise this would read "4.00".
    EXPECT_EQ(parameterNumberText(ParameterType::int32, &two, 3.9999999), QStringLiteral("4"));
    EXPECT_EQ(parameterNumberText(ParameterType::int8, nullptr, -0.5), QStringLiteral("-1"));
    EXPECT_EQ(parameterNumberText(ParameterType::uint8, nullptr, 2.5), QStringLiteral("3"));
    EXPECT_EQ(parameterNumberText(ParameterType::int16, nullptr, -2.5), QStringLiteral("-3"));
    // Rounds to negative zero, which must be written without a minus sign.
    EXPECT_EQ(parameterNumberText(ParameterType::int16, nullptr, -0.4), QStringLiteral("0"));
    EXPECT_EQ(parameterNumberText(ParameterType::int64, nullptr, 1e12), QStringLiteral("1000000000000"));
}

TEST(ParameterValueText, DecimalPlacesRoundTheStoredValueExactly) {
    // Rounding uses the exact stored binary value. 0.125 is a true half and goes away from zero to
    // 0.13, while 1.005 is stored slightly lower and gives 1.00. The places fill up with zeros, as
    // in 2.000. A value of 1e21 switches to the exponent form whatever the places, and -0.001
    // loses its sign once it rounds to zero.
    const struct {
        int places;
        double value;
        const char* text;
    } cases[] = {
        {2, 0.125, "0.13"},            {0, 2.5, "3"},           {2, static_cast<double>(0.1F), "0.10"},
        {2, -0.125, "-0.13"},          {1, 0.05, "0.1"},        {2, 1.005, "1.00"},  // 1.005 is stored below
        {3, 2.0, "2.000"},             {0, 0.4, "0"},           {2, 0.001, "0.00"},
        {2, 99.995, "100.00"},         {12, 1.0 / 3, "0.333333333333"},
        {2, 1e21, "1e+21"},            {2, -0.001, "0.00"},
    };
    for (const auto& c : cases) {
        const ParameterMeta meta = places(c.places);
        EXPECT_EQ(parameterNumberText(ParameterType::real32, &meta, c.value), QString::fromLatin1(c.text))
            << c.value << " with " << c.places;
    }
    // Out of range places are ignored.
    const ParameterMeta thirteen = places(13);
    EXPECT_EQ(parameterNumberText(ParameterType::real32, &thirteen, static_cast<double>(0.1F)), QStringLiteral("0.1"));
    const ParameterMeta negative = places(-1);
    EXPECT_EQ(parameterNumberText(std::nullopt, &negative, 2.5), QStringLiteral("2.5"));
}

TEST(ParameterValueText, SevenSignificantDigitsWithoutDescription) {
    // Whole numbers are written in full below 1e9, so 999999999 keeps nine digits. Others are
    // rounded to seven digits first, and that result picks the notation: 1234567.5 gives 1234568,
    // but 9999999.5 rounds up to 1.000000e+7. Plain notation drops trailing zeros, the exponent
    // form keeps them.
    const std::pair<double, const char*> cases[] = {
        {1500.0, "1500"},
        {999999999.0, "999999999"},
        {1000000000.0, "1.000000e+9"},
        {0.00001234, "0.00001234"},
        {3.14159265, "3.141593"},
        {static_cast<double>(0.1F), "0.1"},
        {123456789.5, "1.234568e+8"},
        {0.0000001, "1.000000e-7"},
        {1234.5678, "1234.568"},
        {0.000001, "0.000001"},
        {2.5, "2.5"},
        {1234567.5, "1234568"},
        {-0.0, "0"},
        {-2.75, "-2.75"},
        {9999999.5, "1.000000e+7"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(parameterNumberText(ParameterType::real32, nullptr, value), QString::fromLatin1(text)) << value;
        // Without a description float32Text must give the same text as the real32 route, so one
        // table serves both.
        EXPECT_EQ(float32Text(value), QString::fromLatin1(text)) << value;
    }
    EXPECT_EQ(float32Text(std::nan("")), QStringLiteral("NaN"));
}

TEST(ParameterValueText, OptionsByExactValueElseNumberWithUnits) {
    ParameterMeta meta;
    meta.name = QStringLiteral("MODE");
    meta.units = QStringLiteral("m/s");
    meta.options = {{2.0, QStringLiteral("Loiter")}};
    // An option's text replaces the number and its units together.
    EXPECT_EQ(parameterValueText(ParameterType::int32, &meta, 2.0), QStringLiteral("Loiter"));
    // 2.5 is not rounded to a nearby option; without an exact match the number is written,
    // followed by the units, and so is NaN.
    EXPECT_EQ(parameterValueText(ParameterType::real32, &meta, 2.5), QStringLiteral("2.5 m/s"));
    EXPECT_EQ(parameterValueText(ParameterType::real32, &meta, std::nan("")), QStringLiteral("NaN m/s"));
    EXPECT_EQ(parameterValueText(std::nullopt, nullptr, 7.0), QStringLiteral("7"));
}

}  // namespace
}  // namespace kestrix
